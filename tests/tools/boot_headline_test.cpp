// The headline: when the desktop came, when start-up settled, what it waited
// on and what used the CPU, the collector kept apart.
#include "tools/psp_report/model/boot_headline.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/commands/boot_command.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/render/headline_lines.h"

namespace psp::tool {
namespace {

std::vector<std::string> Headline(const report::Report& r) {
  std::vector<std::string> lines;
  for (const KindedText& line : HeadlineLines(BootModel(r), FindBootHeadline(BootModel(r)))) lines.push_back(line.text);
  return lines;
}

TEST(BootHeadline, AnswersFirstOnTheGeneratedBootAndTheRealRuns) {
  struct Case {
    const char* name;
    report::Report report;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"boot_300", test::LoadFixture("boot_300.dat"),
       {"desktop at 6.8 s: explorer.exe (pid 36) first started",
        "settled at 48.9 s: the last start, monitor24.exe (pid 1204), longest wait services.exe → svchost.exe +40.3 s",
        "path to the desktop: System → smss.exe → wininit.exe → winlogon.exe → explorer.exe",
        "largest gaps: wininit.exe → winlogon.exe +3.1 s, smss.exe → wininit.exe +1.7 s, System → smss.exe +1.5 s",
        "heaviest CPU: notifier38.exe 4.8 s, agent38.exe 4.6 s, launcher13.exe 4.5 s"}},
      // The enumeration path lists the collector last: settled is the start before it.
      {"real enumeration", test::LoadFixture("real_runs/enumeration.dat"),
       {"does not cover the boot: the first start is at 3275.3 s after boot, with no start-up program before it",
        "desktop at 3275.4 s: explorer.exe (pid 64) first started",
        "settled at 3275.7 s: the last start, rpcss.exe (pid 216), longest wait services.exe → rpcss.exe +438 ms",
        "path to the desktop: explorer.exe",
        "largest gaps: none",
        "heaviest CPU: services.exe 70 ms, explorer.exe 70 ms, winedevice.exe 70 ms",
        "collected by proc_startup_perf.exe (pid 292), started at 3276.2 s (not counted above)"}},
      // Its collection failed with error 24.
      {"empty", test::LoadFixture("empty.dat"),
       {"collection failed: error 24 bad length; the report holds 0 processes", "desktop: n/a, no explorer.exe with a start time", "settled: n/a, no process with a start time",
        "heaviest CPU: n/a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Headline(c.report), c.lines);
  }
}

TEST(BootHeadline, AFailedCollectionIsSaidFirstEverywhere) {
  report::Report failed = test::LoadFixture("empty.dat");
  failed.header.collectError = 5;
  const std::string said = "collection failed: error 5 access denied; the report holds 0 processes";
  EXPECT_EQ(Headline(failed).front(), said);
  std::ostringstream text, json;
  PrintBoot("f.dat", failed, 0, text);
  EXPECT_NE(text.str().find("\n" + said + "\n"), std::string::npos) << text.str();
  PrintBootJson("f.dat", failed, json);
  const auto j = nlohmann::json::parse(json.str());
  EXPECT_EQ(j["collectError"], 5);
  EXPECT_EQ(j["headline"]["lines"][0], said);
}

TEST(BootHeadline, AsJsonWithTheExportsNames) {
  std::ostringstream out;
  PrintBootJson("b.dat", test::LoadFixture("boot_300.dat"), out);
  const auto h = nlohmann::json::parse(out.str())["headline"];
  EXPECT_EQ(h["desktop"]["imageName"], "explorer.exe");
  EXPECT_EQ(h["desktop"]["startTickMs"], 6841);
  EXPECT_EQ(h["settled"]["processId"], 1204);
  EXPECT_EQ(h["settledLongestWait"]["imageName"], "svchost.exe");
  EXPECT_EQ(h["settledLongestWait"]["gapMs"], 40272);
  ASSERT_EQ(h["pathToDesktop"].size(), 5u);
  EXPECT_TRUE(h["pathToDesktop"][0]["gapMs"].is_null());
  EXPECT_EQ(h["largestGaps"][0]["imageName"], "winlogon.exe");
  EXPECT_EQ(h["heaviestCpu"][0]["cpuTimeMs"], 4841);
  EXPECT_TRUE(h["collector"].is_null());
}

// Landmarks that came up out of the list's order get their gaps in time:
// none is negative.
TEST(BootHeadline, BootsLandmarkGapsFollowTime) {
  report::Report r = test::LoadFixture("boot_a.dat");
  report::ReportRecord lsass = r.records[4];  // services.exe at 3000
  lsass.processId = 700;
  lsass.startTickMs = 2902;
  lsass.imagePath = u"C:\\Windows\\System32\\lsass.exe";
  r.records.push_back(lsass);
  std::ostringstream out;
  PrintBoot("r.dat", r, 0, out);
  EXPECT_NE(out.str().find("lsass.exe                      2902    +402   700\n"
                           "services.exe                   3000     +98   600\n"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(out.str().find(" -"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace psp::tool

namespace psp::tool {
namespace {

// empty.dat's collection failed with error 24: every command that reads one
// report says so, by name.
TEST(BootHeadline, EveryCommandNamesAFailedCollection) {
  const std::string file = test::FixturePath("empty.dat");
  const std::string said = "collection failed: error 24 bad length";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"boot", file}, {"tree", file}, {"diff", file, file}, {"show", file}}) {
    SCOPED_TRACE(args.front());
    const test::ToolRun run = test::RunTool(args);
    const bool named = run.out.find(said) != std::string::npos || run.out.find("collection error 24 bad length") != std::string::npos;
    EXPECT_TRUE(named) << run.out;
  }
  const test::ToolRun chain = test::RunTool({"chain", file});
  EXPECT_NE(chain.out.find(said), std::string::npos) << chain.out << chain.err;
  const test::ToolRun many = test::RunTool({"boot", file, test::FixturePath("boot_a.dat")});
  EXPECT_NE(many.out.find("1 report of a collection that failed"), std::string::npos) << many.out;
  const test::ToolRun manyJson = test::RunTool({"boot", "--json", file, test::FixturePath("boot_a.dat")});
  EXPECT_EQ(nlohmann::json::parse(manyJson.out)["failedCollections"], 1);
  const test::ToolRun page = test::RunTool({"html", file});
  EXPECT_NE(page.out.find("\"collectErrorText\":\"24 bad length\""), std::string::npos);
}

}  // namespace
}  // namespace psp::tool
