#include "tools/psp_report/model/boot_landmarks.h"

#include <gtest/gtest.h>

#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/record_view.h"

namespace psp::tool {
namespace {

using Starts = std::array<std::optional<int64_t>, kLandmarkImages.size()>;

Starts StartsOf(const BootLandmarks& b) {
  Starts s;
  for (size_t k = 0; k < s.size(); ++k) s[k] = b.landmarks[k].startMs;
  return s;
}

TEST(BootLandmarks, OfReportsWhoseValuesAreKnown) {
  struct Case {
    const char* name;
    report::Report report;
    const char* bootTime;
    Starts starts;
    std::optional<int64_t> lastStart;
    size_t processes, failed;
  };
  const std::nullopt_t na = std::nullopt;
  const Case cases[] = {
      // Collected 2026-12-23 06:00:00 after 90 s of uptime.
      {"boot_a.dat", test::LoadFixture("boot_a.dat"), "2026-12-23 05:58:30 UTC",
       {400, 2100, 2500, 3000, na, na, na, 15000}, 15000, 9, 0},
      {"boot_b.dat", test::LoadFixture("boot_b.dat"), "2026-12-24 05:58:25 UTC",
       {400, 2100, 2600, 3900, na, na, na, 16000}, 16000, 9, 0},
      // 1 h 2 min 3.004 s of uptime; one record of each failure stage, the
      // negative start among them.
      {"stages.dat", test::LoadFixture("stages.dat"), "2026-12-23 04:57:56 UTC",
       {na, na, na, na, na, na, na, na}, 9500, 13, 5},
      {"empty.dat", test::LoadFixture("empty.dat"), "2026-12-23 05:58:59 UTC",
       {na, na, na, na, na, na, na, na}, na, 0, 0},
      {"boot_300.dat", test::LoadFixture("boot_300.dat"), nullptr, {}, na, 300, 0},
      // A real run under Wine: services.exe and explorer.exe only. The
      // collector lists itself last (3276214 ms); the last start is the one
      // before it.
      {"real enumeration", test::LoadFixture("real_runs/enumeration.dat"), "2026-12-23 06:04:14 UTC",
       {na, na, na, 3275303, na, na, na, 3275363}, 3275741, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BootLandmarks b = FindBootLandmarks(BootModel(c.report));
    EXPECT_EQ(b.processes, c.processes);
    EXPECT_EQ(b.failedRecords, c.failed);
    if (c.bootTime == nullptr) continue;  // checked below
    ASSERT_TRUE(b.bootTime);
    EXPECT_EQ(UtcDate(*b.bootTime), c.bootTime);
    EXPECT_EQ(StartsOf(b), c.starts);
    EXPECT_EQ(b.lastStart.startMs, c.lastStart);
  }
}

TEST(BootLandmarks, TheCollectorsOwnRecordIsKeptApart) {
  const report::Report real = test::LoadFixture("real_runs/enumeration.dat");
  const BootLandmarks b = FindBootLandmarks(BootModel(real));
  ASSERT_TRUE(b.collector.record && b.lastStart.record);
  EXPECT_EQ(ImageName(real.records[*b.collector.record]), "proc_startup_perf.exe");
  EXPECT_EQ(b.collector.startMs, 3276214);
  EXPECT_EQ(ImageName(real.records[*b.lastStart.record]), "rpcss.exe");
  // The service path's report has no such record.
  EXPECT_FALSE(FindBootLandmarks(BootModel(test::LoadFixture("real_runs/service.dat"))).collector.record);
}

TEST(BootLandmarks, TheGeneratedBootHasEveryLandmarkButUserinitInOrder) {
  const report::Report r = test::LoadFixture("boot_300.dat");
  const BootLandmarks b = FindBootLandmarks(BootModel(r));
  for (size_t k = 0; k < kLandmarkImages.size(); ++k) {
    SCOPED_TRACE(std::string(kLandmarkImages[k]));
    const Landmark& mark = b.landmarks[k];
    if (kLandmarkImages[k] == "userinit.exe") {
      EXPECT_FALSE(mark.startMs);
      continue;
    }
    ASSERT_TRUE(mark.startMs && mark.record);
    EXPECT_EQ(ImageName(r.records[*mark.record]), kLandmarkImages[k]);
    EXPECT_EQ(StartMs(r.records[*mark.record]), mark.startMs);
  }
  int64_t latest = 0;
  for (const auto& rec : r.records) latest = std::max<int64_t>(latest, rec.startTickMs);
  EXPECT_EQ(b.lastStart.startMs, latest);
}

TEST(BootLandmarks, FirstUsableStartOfAnyCaseAndNoBootTimeWithoutACollectionTime) {
  report::Report r;
  auto add = [&](const char16_t* path, int32_t start, uint32_t stage = 0) {
    report::ReportRecord rec;
    rec.imagePath = path;
    rec.startTickMs = start;
    rec.failureStage = stage;
    r.records.push_back(rec);
  };
  add(u"C:\\Windows\\System32\\SMSS.EXE", -40, 3);  // negative: cannot be right
  add(u"", 0, 1);                                   // could not be opened
  add(u"C:\\Windows\\System32\\smss.exe", 300);
  add(u"C:\\Windows\\EXPLORER.EXE", 9000);
  add(u"C:\\Windows\\Explorer.exe", 7000);           // a second shell that started earlier
  add(u"C:\\Tools\\late.exe", 12000);
  add(u"C:\\Windows\\System32\\Userinit.exe", 6000);
  r.header.collectTickMs = 60000;

  BootLandmarks b = FindBootLandmarks(BootModel(r));
  EXPECT_FALSE(b.bootTime);  // collection time 0
  EXPECT_EQ(b.landmarks[0].startMs, 300);
  EXPECT_EQ(b.landmarks[0].record, 2u);
  EXPECT_EQ(b.landmarks[6].startMs, 6000);
  EXPECT_EQ(b.landmarks[7].startMs, 7000);
  EXPECT_EQ(b.landmarks[7].record, 4u);
  EXPECT_EQ(b.lastStart.record, 5u);
  EXPECT_EQ(b.processes, 7u);
  EXPECT_EQ(b.failedRecords, 2u);

  r.header.collectTime = 59999 * 10000;  // before the uptime: no boot time either
  EXPECT_FALSE(FindBootLandmarks(BootModel(r)).bootTime);
  r.header.collectTime = 60000 * 10000;
  EXPECT_EQ(FindBootLandmarks(BootModel(r)).bootTime, 0u);
}

}  // namespace
}  // namespace psp::tool
