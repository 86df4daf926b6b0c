// The whole report cycle run many times in one process, collection included,
// leaves this process with no more handles than it had: once on runs that
// only write the local report, once on runs that also upload through a real
// uploader process.
#include <gtest/gtest.h>
#include <windows.h>

#include <ctime>

#include "common/handles.h"
#include "driver/upload_decision.h"
#include "driver/zproc_startup_perf_reporter.h"
#include "locations/profile_file.h"
#include "tests/robust/handle_growth.h"
#include "tests/support/cycle_seams.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/own_handle_count.h"
#include "tests/support/recording_uploader.h"
#include "tests/support/test_support.h"

namespace psp {
namespace {

constexpr int kRuns = 15;


// A tick whose draw samples the run.
uint32_t SampledTick() {
  uint32_t seed = 1;
  while (FirstDrawAfterSeed(seed) >= kSampleThreshold) ++seed;
  return seed;
}

class CycleHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registry_.SetInstallPath(install_.path()));
    for (const wchar_t* dir : {L"AppData", L"Cfg", L"Temp"})
      ASSERT_TRUE(::CreateDirectoryW((install_ / dir).c_str(), nullptr));
    ASSERT_TRUE(test::InstallRecordingUploader(install_.path()));
  }

  // One whole cycle on a fresh reporter: it collects, writes, and maybe uploads.
  // True when it uploaded and counted the upload.
  bool RunCycle() {
    ::DeleteFileW((install_ / L"Cfg\\tvntray.ini").c_str());
    ::DeleteFileW((install_ / L"uploader_record.txt").c_str());
    ZProcStartupPerfReporter reporter;
    test::TheSetClock().tick = SampledTick();
    reporter.SetClock(test::SetClockCycle(60000));
    EXPECT_EQ(reporter.Run(), kStatusOk);
    EXPECT_FALSE(reporter.collection().records.empty());
    EXPECT_TRUE(test::FileExists(install_ / L"AppData\\proc_startup_perf.dat"));
    test::UploaderRecord record;
    const int32_t seq =
        ProfileFile(install_ / L"Cfg\\tvntray.ini").ReadInt(L"proc_startup_perf", L"seq_num");
    return test::ReadUploaderRecord(install_.path(), record) && seq == 1;
  }

  // Runs the cycle once to warm up, then kRuns times; the count must not grow.
  void ExpectNoGrowth(bool uploads) {
    EXPECT_EQ(RunCycle(), uploads);
    const long before = test::OwnHandleCount();
    ASSERT_GT(before, 0);
    for (int i = 0; i < kRuns; ++i) EXPECT_EQ(RunCycle(), uploads) << "run " << i;
    EXPECT_LE(test::OwnHandleCount(), before + kHandleSlack)
        << kRuns << " cycles grew the handle count from " << before;
  }

  test::IsolatedRegistry registry_;
  test::TempDir install_;
};

TEST_F(CycleHandles, RepeatedCyclesWithoutUploadLeaveNoHandleOpen) {
  test::TheSetClock().now = test::LocalTime(2011, 9, 6);  // past the date gate
  ExpectNoGrowth(false);
}

TEST_F(CycleHandles, RepeatedCyclesWithUploadLeaveNoHandleOpen) {
  test::TheSetClock().now = test::LocalTime(2011, 9, 1);
  ExpectNoGrowth(true);
}

}  // namespace
}  // namespace psp
