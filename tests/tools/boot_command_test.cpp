// "boot": the landmarks of one report and their spread over many.
#include "tools/psp_report/commands/boot_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "tests/tools/fixture_reports.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/render/export_tables.h"

namespace psp::tool {
namespace {

using test::Lines;
using test::LoadFixture;

TEST(BootCommand, OneReportsLandmarksWithTheGapsBetweenThem) {
  std::ostringstream out;
  PrintBoot("boot_a.dat", LoadFixture("boot_a.dat"), 0, out);
  const std::vector<std::string> want{
      "boot_a.dat",
      "desktop at 15.0 s: explorer.exe (pid 2000) first started",
      "settled at 15.0 s: the last start, explorer.exe (pid 2000)",
      "path to the desktop: explorer.exe",
      "largest gaps: none",
      "heaviest CPU: explorer.exe 2.2 s, System 1.5 s, services.exe 900 ms",
      "",
      "booted at     2026-12-23 05:58:30 UTC",
      "collected at  2026-12-23 06:00:00 UTC, uptime 00:01:30.000",
      "",
      "LANDMARK                   START ms  GAP ms   PID",
      "smss.exe                        400           300",
      "csrss.exe                      2100   +1700   420",
      "wininit.exe                    2500    +400   500",
      "services.exe                   3000    +500   600",
      "explorer.exe                  15000  +12000  2000",
      "lsass.exe                       n/a",
      "winlogon.exe                    n/a",
      "userinit.exe                    n/a",
      "last start (explorer.exe)     15000          2000",
      "",
      "9 records, 0 with a failure stage",
  };
  EXPECT_EQ(Lines(out.str()), want);

  std::ostringstream stages;
  PrintBoot("stages.dat", LoadFixture("stages.dat"), 0, stages);
  EXPECT_NE(stages.str().find("last start (later.exe)      9500          995\n"), std::string::npos) << stages.str();
  EXPECT_NE(stages.str().find("13 records, 5 with a failure stage\n"), std::string::npos);
}

TEST(BootCommand, OneReportAsJson) {
  const report::Report real = LoadFixture("real_runs/service.dat");
  report::Report noTime = LoadFixture("boot_a.dat");
  noTime.header.collectTime = 0;
  struct Case {
    const char* name;
    report::Report report;
    nlohmann::json bootTime;
    std::vector<nlohmann::json> starts;  // in landmark order
    nlohmann::json lastImage;
  };
  const nlohmann::json null;
  const Case cases[] = {
      {"real run", real, "2026-12-23T06:04:14.411Z", {null, null, null, 3275301, null, null, null, 3275362},
       "snapshot_service.exe"},
      {"no collection time", noTime, null, {400, 2100, 2500, 3000, null, null, null, 15000}, "explorer.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    PrintBootJson("r.dat", c.report, out);
    const auto j = nlohmann::json::parse(out.str());
    EXPECT_EQ(j["file"], "r.dat");
    EXPECT_EQ(j["bootTimeUtc"], c.bootTime);
    // The names of the reports table.
    for (size_t k = 0; k < kLandmarkImages.size(); ++k) EXPECT_EQ(j[LandmarkColumn(k)], c.starts[k]) << kLandmarkImages[k];
    EXPECT_FALSE(j.contains("bootTime"));
    EXPECT_EQ(j["collectTickMs"], c.report.header.collectTickMs);
    EXPECT_EQ(j["lastStartImage"], c.lastImage);
    EXPECT_EQ(j["recordCount"], c.report.records.size());
  }
}

TEST(BootCommand, ManyReportsMedianP90MaxAndTheLatestExplorerStarts) {
  BootStatistics s;
  s.Add("a.dat", BootModel(LoadFixture("boot_a.dat")).landmarks());
  s.Add("b.dat", BootModel(LoadFixture("boot_b.dat")).landmarks());
  s.Add("empty.dat", BootModel(LoadFixture("empty.dat")).landmarks());
  std::ostringstream out;
  PrintBootStatisticsJson(s, out);
  const auto j = nlohmann::json::parse(out.str());
  EXPECT_EQ(j["reports"], 3);
  const auto& services = j["landmarksMs"][3];
  EXPECT_EQ(services["image"], "services.exe");
  EXPECT_EQ(services["values"], 2);  // the empty report has none
  EXPECT_EQ(services["p50"], 3000);
  EXPECT_EQ(services["p90"], 3900);
  EXPECT_EQ(services["max"], 3900);
  EXPECT_TRUE(j["landmarksMs"][4]["p50"].is_null());  // lsass.exe in none
  EXPECT_EQ(j["recordCount"]["p50"], 9);
  EXPECT_EQ(j["recordCount"]["max"], 9);
  ASSERT_EQ(j["latestExplorerStarts"].size(), 2u);
  EXPECT_EQ(j["latestExplorerStarts"][0]["file"], "b.dat");
  EXPECT_EQ(j["latestExplorerStarts"][0]["explorerStartMs"], 16000);
  EXPECT_EQ(j["latestExplorerStarts"][1]["file"], "a.dat");

  std::ostringstream text;
  PrintBootStatistics(s, 0, text);
  EXPECT_NE(text.str().find("services.exe start ms        2   3000   3900   3900\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("   16000  2026-12-24 05:58:25 UTC  b.dat\n"), std::string::npos) << text.str();

  // Of 25 boots, the ten with the latest explorer start, latest first.
  BootStatistics many;
  std::vector<std::pair<int64_t, std::string>> explorer;
  for (uint64_t seed = 1; seed <= 25; ++seed) {
    const report::Report r = test::SyntheticBoot(seed, 40);
    const std::string name = "boot" + std::to_string(seed) + ".dat";
    many.Add(name, BootModel(r).landmarks());
    explorer.emplace_back(*FindBootLandmarks(BootModel(r)).landmarks[7].startMs, name);
  }
  std::stable_sort(explorer.begin(), explorer.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  const auto& latest = many.latestExplorerStarts();
  ASSERT_EQ(latest.size(), BootStatistics::kLatestShown);
  for (size_t k = 0; k < latest.size(); ++k) {
    EXPECT_EQ(latest[k].startMs, explorer[k].first);
    EXPECT_EQ(latest[k].file, explorer[k].second);
  }
  EXPECT_EQ(many.landmarks()[7].max, explorer.front().first);
}

TEST(BootCommand, OneFileOrManyFromTheCommandLine) {
  const test::ToolRun one = test::RunTool({"boot", test::FixturePath("boot_b.dat")});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(one.out.find("explorer.exe                  16000  +12100  2400\n"), std::string::npos) << one.out;
  const test::ToolRun folder = test::RunTool({"boot", "--json", test::FixturePath("real_runs")});
  EXPECT_EQ(folder.exitCode, 0) << folder.err;
  const auto j = nlohmann::json::parse(folder.out);
  EXPECT_EQ(j["reports"], 2);
  EXPECT_EQ(j["landmarksMs"][7]["max"], 3275363);
}

}  // namespace
}  // namespace psp::tool
