// "diff": matching processes of two reports and what it says about them.
#include "tools/psp_report/commands/diff_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

using test::Lines;
using test::LoadFixture;

std::string DiffText(const report::Report& a, const report::Report& b, DiffOptions options = {}) {
  std::ostringstream out;
  Diff(a, b, options, out);
  return out.str();
}

TEST(DiffCommand, CommandLinesAreComparedWithoutWhatChangesFromRunToRun) {
  struct Case {
    std::u16string a, b;
    bool same;
  };
  const Case cases[] = {
      {u"\"C:\\Windows\\system32\\services.exe\"", u"C:\\windows\\system32\\services.exe", true},
      {u"  svchost.exe -k netsvcs ", u"svchost.exe -k netsvcs", true},
      {u"msedge.exe --type=renderer --renderer-client-id=5 /prefetch:1",
       u"msedge.exe --type=renderer --renderer-client-id=12 /prefetch:7", true},
      {u"app.exe /session {6F7D3A1E-0000-4BE2-9C3A-ABCDEF012345}",
       u"app.exe /session {0b2a9d3c-1111-4e21-8a0f-00aa11bb22cc}", true},
      {u"app.exe  --a\t--b", u"app.exe --a --b", true},
      {u"svchost.exe -k netsvcs", u"svchost.exe -k LocalService", false},
      {u"msedge.exe --type=renderer", u"msedge.exe --type=gpu-process", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.a) + " / " + ToUtf8(c.b));
    EXPECT_EQ(NormalisedCommandLine(c.a) == NormalisedCommandLine(c.b), c.same)
        << NormalisedCommandLine(c.a) << " / " << NormalisedCommandLine(c.b);
  }
  EXPECT_EQ(NormalisedCommandLine(u"\"C:\\A b\\x.exe\" --id=42 "), "c:\\a b\\x.exe --id=");
}

// The enumeration and the service collection of one run saw the same
// processes, quoted differently; only the collector and the service
// stand-in, different programs, differ.
TEST(DiffCommand, TheTwoReportsOfOneRunMatchEveryProcess) {
  const report::Report a = test::LoadFixture("real_runs/enumeration.dat"), b = test::LoadFixture("real_runs/service.dat");
  const ReportDiff d = DiffReports(BootModel(a), BootModel(b));
  ASSERT_EQ(d.matched.size(), 7u);
  for (const MatchedProcess& m : d.matched) {
    SCOPED_TRACE(ImageName(a.records[m.oldRecord]));
    EXPECT_EQ(ImageName(a.records[m.oldRecord]), ImageName(b.records[m.newRecord]));
    EXPECT_EQ(a.records[m.oldRecord].processId, b.records[m.newRecord].processId);
    ASSERT_TRUE(m.startDelta);
    EXPECT_LE(std::abs(*m.startDelta), 2);
  }
  ASSERT_EQ(d.added.size(), 1u);
  EXPECT_EQ(ImageName(b.records[d.added[0]]), "snapshot_service.exe");
  ASSERT_EQ(d.gone.size(), 1u);
  EXPECT_EQ(ImageName(a.records[d.gone[0]]), "proc_startup_perf.exe");
}

TEST(DiffCommand, NewGoneAndLargestChangesFirst) {
  const report::Report a = LoadFixture("boot_a.dat"), b = LoadFixture("boot_b.dat");
  const ReportDiff d = DiffReports(BootModel(a), BootModel(b));
  ASSERT_EQ(d.added.size(), 1u);
  EXPECT_EQ(b.records[d.added[0]].commandLine, u"indexer.exe /background");
  ASSERT_EQ(d.gone.size(), 1u);
  EXPECT_EQ(a.records[d.gone[0]].commandLine, u"updater.exe /check");
  ASSERT_EQ(d.matched.size(), 8u);
  // explorer.exe moved by 1000 ms although its process id changed.
  EXPECT_EQ(b.records[d.matched[0].newRecord].commandLine, u"C:\\Windows\\Explorer.EXE");
  EXPECT_EQ(d.matched[0].startDelta, 1000);
  EXPECT_EQ(d.matched[1].startDelta, 900);
  EXPECT_EQ(d.matched[2].cpuDelta, 400);
  EXPECT_EQ(d.matched[3].startDelta, 100);
  for (size_t k = 4; k < 8; ++k) EXPECT_EQ(LargestChange(d.matched[k]), 0);

  const std::vector<std::string> lines = Lines(DiffText(a, b));
  const std::vector<std::string> want{
      "old: collected 2026-12-23 06:00:00 UTC, booted 2026-12-23 05:58:30 UTC",
      "new: collected 2026-12-24 06:00:00 UTC, booted 2026-12-24 05:58:25 UTC",
      "",
      "                         OLD    NEW  CHANGE",
      "smss.exe start ms        400    400       0",
      "csrss.exe start ms      2100   2100       0",
      "wininit.exe start ms    2500   2600    +100",
      "services.exe start ms   3000   3900    +900",
      "lsass.exe start ms       n/a    n/a",
      "winlogon.exe start ms    n/a    n/a",
      "userinit.exe start ms    n/a    n/a",
      "explorer.exe start ms  15000  16000   +1000",
      "last start ms          15000  16000   +1000",
      "processes                  9      9       0",
      "failed records             0      0       0",
      "total CPU ms            5345  10625   +5280",
      "",
      "new processes: 1",
      "   START ms  CPU ms   PID  IMAGE        COMMAND LINE",
      "+      9000    5000  1800  indexer.exe  indexer.exe /background",
      "",
      "gone processes: 1",
      "   START ms  CPU ms   PID  IMAGE        COMMAND LINE",
      "-      8000     120  1200  updater.exe  updater.exe /check",
      "",
      "changed: 4 of 8 processes in both by 1 ms or more (new minus old)",
      "START ms  CHANGE  CPU ms  CHANGE  IMAGE         COMMAND LINE",
      "   16000   +1000    2200       0  explorer.exe  C:\\Windows\\Explorer.EXE",
      "    3900    +900     900       0  services.exe  C:\\Windows\\system32\\services.exe",
      "    4000       0     700    +400  svchost.exe   C:\\Windows\\system32\\svchost.exe -k netsvcs",
      "    2600    +100      30       0  wininit.exe   wininit.exe",
  };
  EXPECT_EQ(lines, want);
}

TEST(DiffCommand, MinDeltaAndTopLeaveTheSmallChangesOut) {
  const report::Report a = LoadFixture("boot_a.dat"), b = LoadFixture("boot_b.dat");
  struct Case {
    DiffOptions options;
    std::string heading;
    std::vector<std::string> images;
  };
  const Case cases[] = {
      {{0, 0, 0}, "changed: 8 of 8 processes in both by 0 ms or more (new minus old)", {}},
      {{0, 500, 0}, "changed: 2 of 8 processes in both by 500 ms or more (new minus old)",
       {"explorer.exe", "services.exe"}},
      {{0, 1, 1}, "changed: 4 of 8 processes in both by 1 ms or more, the largest 1 shown (new minus old)",
       {"explorer.exe"}},
      {{0, 5000, 0}, "changed: 0 of 8 processes in both by 5000 ms or more (new minus old)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    const std::vector<std::string> lines = Lines(DiffText(a, b, c.options));
    const auto at = std::find(lines.begin(), lines.end(), c.heading);
    ASSERT_NE(at, lines.end());
    for (size_t k = 0; k < c.images.size(); ++k) {
      ASSERT_LT(static_cast<size_t>(at - lines.begin()) + 2 + k, lines.size());
      EXPECT_NE((at + 2 + static_cast<ptrdiff_t>(k))->find(c.images[k]), std::string::npos);
    }
  }
}

TEST(DiffCommand, AlikeProcessesPairInStartOrderAndUnmeasuredAreApart) {
  const report::Report stages = LoadFixture("stages.dat");
  report::Report later = stages;
  later.records.pop_back();  // later.exe gone
  const ReportDiff same = DiffReports(BootModel(stages), BootModel(stages));
  EXPECT_TRUE(same.added.empty());
  EXPECT_TRUE(same.gone.empty());
  EXPECT_EQ(same.oldUnnamed, 3u);  // two unopened, one with empty texts
  for (const auto& m : same.matched) {
    EXPECT_EQ(m.oldRecord, m.newRecord);
    if (CpuMs(stages.records[m.oldRecord])) {
      EXPECT_EQ(m.cpuDelta, 0);
    } else {
      EXPECT_FALSE(m.cpuDelta);
    }
  }
  const ReportDiff d = DiffReports(BootModel(stages), BootModel(later));
  ASSERT_EQ(d.gone.size(), 1u);
  EXPECT_EQ(stages.records[d.gone[0]].commandLine, u"later.exe");

  // Same image, other arguments: paired in start order once the exact
  // matches are taken.
  report::Report one, two;
  auto add = [](report::Report& r, int32_t start, const char16_t* command) {
    report::ReportRecord rec;
    rec.imagePath = u"C:\\a\\tool.exe";
    rec.commandLine = command;
    rec.startTickMs = start;
    r.records.push_back(rec);
  };
  add(one, 100, u"tool.exe --mode=a");
  add(one, 200, u"tool.exe --mode=b");
  add(one, 300, u"tool.exe --mode=c");
  add(two, 150, u"tool.exe --mode=x");
  add(two, 250, u"tool.exe --mode=b");
  add(two, 350, u"tool.exe --mode=y");
  const ReportDiff paired = DiffReports(BootModel(one), BootModel(two));
  ASSERT_EQ(paired.matched.size(), 3u);
  EXPECT_TRUE(paired.added.empty() && paired.gone.empty());
  for (const MatchedProcess& m : paired.matched) EXPECT_EQ(m.startDelta, 50);
  for (const MatchedProcess& m : paired.matched) EXPECT_EQ(m.oldRecord, m.newRecord);
}

// CPU times are 64-bit values of the file: their sums and differences stop
// at the ends of the range.
TEST(DiffCommand, ExtremeCpuTimesSaturate) {
  report::Report a, b;
  auto add = [](report::Report& r, int64_t cpu, const char16_t* image) {
    report::ReportRecord rec;
    rec.imagePath = image;
    rec.startTickMs = 10;
    rec.cpuTimeMs = cpu;
    r.records.push_back(rec);
  };
  add(a, INT64_MIN, u"C:\\x.exe");
  add(a, INT64_MIN, u"C:\\y.exe");
  add(b, INT64_MAX, u"C:\\x.exe");
  add(b, INT64_MAX, u"C:\\y.exe");
  const ReportDiff d = DiffReports(BootModel(a), BootModel(b));
  ASSERT_EQ(d.matched.size(), 2u);
  EXPECT_EQ(d.matched[0].cpuDelta, INT64_MAX);
  EXPECT_EQ(LargestChange(d.matched[0]), INT64_MAX);
  const std::string text = DiffText(b, a);
  EXPECT_NE(text.find("total CPU ms           9223372036854775807  -9223372036854775808  -9223372036854775808\n"),
            std::string::npos) << text;
}

}  // namespace
}  // namespace psp::tool
