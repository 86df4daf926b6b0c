// The report cycle with real files, a private registry and a real uploader
// process; only the clocks are the test's.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <ctime>

#include "driver/upload_decision.h"
#include "driver/zproc_startup_perf_reporter.h"
#include "identity/machine_id.h"
#include "locations/profile_file.h"
#include "tests/support/cycle_seams.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/product_install.h"
#include "tests/support/recording_uploader.h"
#include "tests/support/test_support.h"

namespace psp {
namespace {

test::SetClock& g_clock = test::TheSetClock();

const int64_t kGate = test::UploadDateGate();

std::wstring MachineIdText() {
  std::wstring id;
  MachineId::Instance().Get(id);
  return id;
}

class ReportCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registry_->SetInstallPath(install_.path()));
    for (const wchar_t* dir : {L"AppData", L"Cfg", L"Temp"})
      ASSERT_TRUE(::CreateDirectoryW((install_ / dir).c_str(), nullptr));
    ASSERT_TRUE(test::InstallRecordingUploader(install_.path()));
    g_clock = {kGate - 3600, test::SeedForDraw(0), 0};
  }

  // The restart-deletion request reaches the machine's real list, whatever the
  // private registry says: take ours back once the real registry is in view.
  void TearDown() override {
    registry_.reset();
    test::ForgetPendingDeletions(install_.path());
  }

  // One run of the cycle on a reporter that already holds its records.
  Status RunCycle() {
    return test::ReporterWithOneRecord(test::SetClockCycle(60000))->Run();
  }

  void SetSetting(const wchar_t* file, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(::WritePrivateProfileStringW(L"proc_startup_perf", key, value,
                                             (install_.path() + file).c_str()));
  }
  int32_t SeqNum() {
    return ProfileFile(install_.path() + L"\\Cfg\\tvntray.ini")
        .ReadInt(L"proc_startup_perf", L"seq_num");
  }
  std::wstring CopyPath(int n) {
    return install_.path() + L"\\Temp\\proc_startup_perf_" + MachineIdText() + L"_" +
           std::to_wstring(n) + L".dat";
  }
  bool UploaderStarted(test::UploaderRecord* record = nullptr) {
    test::UploaderRecord r;
    const bool started = test::ReadUploaderRecord(install_.path(), r);
    if (record) *record = r;
    return started;
  }
  std::wstring LocalReport() { return install_ / L"AppData\\proc_startup_perf.dat"; }

  test::TempDir install_;
  std::unique_ptr<test::IsolatedRegistry> registry_ = std::make_unique<test::IsolatedRegistry>();
};

TEST(UploadDraw, SeedsReachTheirDrawsThroughTheRuntimesGenerator) {
  for (int draw : {0, 3276, 3277, 32767}) {
    const uint32_t seed = test::SeedForDraw(draw);
    EXPECT_EQ(FirstDrawAfterSeed(seed), draw);
    std::srand(seed);
    EXPECT_EQ(std::rand(), draw) << "seed " << seed;
  }
}

TEST_F(ReportCycle, AfterTheDateGateOnlyTheLocalReportIsWrittenAndNothingIsDrawn) {
  g_clock.now = kGate + 1;
  EXPECT_EQ(RunCycle(), kStatusOk);
  EXPECT_TRUE(test::FileExists(LocalReport()));
  EXPECT_EQ(g_clock.tickReads, 0);
  EXPECT_FALSE(UploaderStarted());
  EXPECT_EQ(SeqNum(), -1);
}

TEST_F(ReportCycle, SampledRunUploadsANamedCopyCountsItAndDeletesIt) {
  g_clock.now = kGate;  // not later than the gate
  EXPECT_EQ(RunCycle(), kStatusOk);
  test::UploaderRecord record;
  ASSERT_TRUE(UploaderStarted(&record));
  ASSERT_GE(record.args.size(), 3u);
  EXPECT_EQ(record.args[2], CopyPath(0));
  EXPECT_EQ(SeqNum(), 1);
  EXPECT_FALSE(test::FileExists(CopyPath(0)));
  EXPECT_EQ(g_clock.tickReads, 1);

  // What the uploader received is the local report, byte for byte.
  std::vector<uint8_t> local, received;
  ASSERT_TRUE(test::ReadWholeFile(LocalReport(), local));
  ASSERT_TRUE(test::ReadWholeFile(test::ReceivedReportPath(install_.path()), received));
  EXPECT_EQ(local, received);
  EXPECT_GT(local.size(), 96u);
  // While the uploader read it, nobody could have changed it.
  EXPECT_EQ(test::ReportWriteAttempt(install_.path()), L"refused");
}

// A test name for a stored setting: "missing", "v0", "vminus3", ...
std::string CaseName(const wchar_t* stored) {
  if (!stored) return "missing";
  std::string name = "v";
  for (const wchar_t* c = stored; *c; ++c) {
    if (*c == L'-')
      name += "minus";
    else
      name += static_cast<char>(*c);
  }
  return name;
}

struct CounterCase {
  const wchar_t* stored;  // nullptr: no key
  bool uploads;
  int copyN;
  int32_t after;
};

class ReportCycleCounter : public ReportCycle, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(ReportCycleCounter, AdmitsTwoUploadsPerInstallation) {
  const CounterCase& c = GetParam();
  if (c.stored) SetSetting(L"\\Cfg\\tvntray.ini", L"seq_num", c.stored);
  EXPECT_EQ(RunCycle(), kStatusOk);
  test::UploaderRecord record;
  EXPECT_EQ(UploaderStarted(&record), c.uploads);
  if (c.uploads) {
    ASSERT_GE(record.args.size(), 3u);
    EXPECT_EQ(record.args[2], CopyPath(c.copyN));
  }
  EXPECT_EQ(SeqNum(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportCycleCounter,
                         ::testing::Values(CounterCase{nullptr, true, 0, 1},
                                           CounterCase{L"0", true, 0, 1},
                                           CounterCase{L"1", true, 1, 2},
                                           CounterCase{L"2", false, 0, 2},
                                           CounterCase{L"7", false, 0, 7},
                                           CounterCase{L"-3", true, 0, 1}),
                         [](const auto& param_info) { return CaseName(param_info.param.stored); });

struct SwitchCase {
  const wchar_t* disable;
  bool uploads;
};

class ReportCycleSwitch : public ReportCycle, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ReportCycleSwitch, OnlyDisableOneSwitchesUploadsOff) {
  if (GetParam().disable) SetSetting(L"\\AppData\\msg.ini", L"disable", GetParam().disable);
  RunCycle();
  EXPECT_EQ(UploaderStarted(), GetParam().uploads);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportCycleSwitch,
                         ::testing::Values(SwitchCase{nullptr, true}, SwitchCase{L"1", false},
                                           SwitchCase{L"0", true}, SwitchCase{L"2", true}),
                         [](const auto& param_info) { return CaseName(param_info.param.disable); });

TEST_F(ReportCycle, DrawOf3276IsSampledAnd3277IsNot) {
  g_clock.tick = test::SeedForDraw(3277);
  RunCycle();
  EXPECT_FALSE(UploaderStarted());
  g_clock.tick = test::SeedForDraw(3276);
  RunCycle();
  EXPECT_TRUE(UploaderStarted());
}

// A missing Temp or Cfg folder and an uploader that outlives the wait are
// rows of the fault table (tests/faults/), which checks them together with
// what must not be left behind.

TEST_F(ReportCycle, MissingUploaderStillCountsAndDeletesTheCopy) {
  ASSERT_TRUE(::DeleteFileW((install_ / L"vuvoruze.exe").c_str()));
  EXPECT_EQ(RunCycle(), kStatusOk);
  EXPECT_EQ(SeqNum(), 1);
  EXPECT_FALSE(test::FileExists(CopyPath(0)));
}

TEST_F(ReportCycle, StaleMergeFileIsGoneAndTheOldReportReplaced) {
  g_clock.now = kGate + 1;
  const std::string junk(4000, 'j');
  ASSERT_TRUE(test::WriteWholeFile(install_ / L"AppData\\proc_merge.xml", "<x/>", 4));
  ASSERT_TRUE(test::WriteWholeFile(LocalReport(), junk.data(), junk.size()));
  RunCycle();
  EXPECT_FALSE(test::FileExists(install_ / L"AppData\\proc_merge.xml"));
  std::vector<uint8_t> local;
  ASSERT_TRUE(test::ReadWholeFile(LocalReport(), local));
  EXPECT_LT(local.size(), junk.size());
}

TEST_F(ReportCycle, ReportHeldOpenStillLetsTheUploadGoOn) {
  test::HeldFile held(LocalReport());
  ASSERT_TRUE(held.held());
  EXPECT_EQ(RunCycle(), kStatusOk);
  EXPECT_TRUE(UploaderStarted());
  EXPECT_EQ(SeqNum(), 1);
}

}  // namespace
}  // namespace psp
