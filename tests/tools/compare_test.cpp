// compare on generated fleets of both generators, with changes planted in
// known images and with none, and on the command line end to end.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tests/tools/fleet_reports.h"
#include "tests/tools/shaped_fleet.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/model/fleet_comparison.h"
#include "tools/psp_report/model/report_inputs.h"

namespace psp::tool {
namespace {

FleetFigures FiguresOf(const std::vector<test::FleetReport>& fleet) {
  FleetFigures f;
  for (const auto& r : fleet) f.Add(r.fileName, r.report);
  return f;
}

FleetFigures Figures(const test::FleetPlan& plan) { return FiguresOf(test::MakeFleet(plan)); }
FleetFigures Figures(const test::ShapedFleetPlan& plan) { return FiguresOf(test::MakeShapedFleet(plan)); }

test::FleetPlan Plan(uint64_t seed, uint32_t machines = 200) {
  test::FleetPlan plan;
  plan.seed = seed;
  plan.machines = machines;
  return plan;
}

test::ShapedFleetPlan Shaped(uint64_t seed, uint32_t machines = 200) {
  test::ShapedFleetPlan plan;
  plan.seed = seed;
  plan.machines = machines;
  return plan;
}

std::set<std::string> Listed(const Comparison& c) {
  std::set<std::string> out;
  for (const TestedFigure& r : c.changes) out.insert(r.item.key + " " + r.item.measure + " " + r.kind);
  for (const TestedFigure& r : c.shares) out.insert(r.item.key + " share");
  for (const TestedFigure& r : c.appeared) out.insert(r.item.key + " appeared");
  for (const TestedFigure& r : c.vanished) out.insert(r.item.key + " vanished");
  if (c.failedCollections && c.failedCollections->listed) out.insert("failed collections");
  return out;
}

TEST(CompareStatistics, NearestRankIsTheSmallestValueWithQAtOrBelow) {
  struct Case {
    std::vector<int64_t> values;
    double q;
    int64_t expected;
  } cases[] = {
      {{5}, 0.5, 5},          {{4, 1, 3, 2}, 0.5, 2},  {{4, 1, 3, 2}, 0.9, 4},
      {{1, 2, 3, 4, 5}, 0.5, 3}, {{9, -1, 7}, 0.025, -1}, {{3, 1, 2}, 1.0, 3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.values.size() << " values, q " << c.q);
    EXPECT_EQ(NearestRank(c.values, c.q), c.expected);
  }
}

TEST(CompareStatistics, ShiftsOfExtremeValuesStopAtTheEndsOfTheRange) {
  // CPU times of one image add up without overflowing, and compare lists the change.
  report::Report a, b;
  for (report::Report* r : {&a, &b}) {
    r->records.resize(2);
    for (auto& x : r->records) {
      x.imagePath = u"C:\\x.exe";
      x.startTickMs = 10;
      x.cpuTimeMs = r == &a ? 1 : INT64_MAX - 1;
    }
  }
  FleetFigures fa, fb;
  for (int i = 0; i < 8; ++i) fa.Add("a" + std::to_string(i), a), fb.Add("b" + std::to_string(i), b);
  const Comparison c = CompareFleets(fa, fb, CompareOptions{});
  ASSERT_EQ(Listed(c), (std::set<std::string>{"x.exe cpu total shift"}));
  EXPECT_EQ(c.changes[0].bMedian, INT64_MAX);
  EXPECT_EQ(c.changes[0].location.estimate, INT64_MAX - 2);
  EXPECT_NEAR(c.changes[0].p, 2.0 / 12870, 1e-12);  // 8 against 8, exact: 2 / C(16, 8)
}

TEST(CompareCommand, FindsThePlantedShiftsAndListsNothingElse) {
  test::FleetPlan after = Plan(12);
  // Shifts that leave the boot's last start where it was: that would be a
  // change of its own.
  after.startShiftMs = {{"services.exe", 400}, {"OneDrive.exe", 2000}};
  after.cpuShiftMs = {{"explorer.exe", 1500}};
  CompareOptions options;
  options.minDelta = 150;
  const Comparison c = CompareFleets(Figures(Plan(11)), Figures(after), options);
  EXPECT_EQ(c.a.machines, 200u);
  EXPECT_GT(c.figures.size(), 60u);
  std::map<std::string, int64_t> planted = {{"services.exe first start", 400}, {"onedrive.exe first start", 2000},
                                            {"explorer.exe cpu total", 1500}};
  for (const TestedFigure& r : c.changes) {
    const std::string what = r.item.key + " " + r.item.measure;
    SCOPED_TRACE(what);
    ASSERT_TRUE(planted.count(what));
    if (r.kind != kShiftTest) continue;
    const int64_t shift = planted[what];
    EXPECT_GT(r.location.low, 0);
    EXPECT_GT(r.location.estimate, shift * 3 / 4);
    EXPECT_LT(r.location.estimate, shift * 5 / 4);
  }
  // Each planted shift moves the location and the slowest tenth alike.
  EXPECT_EQ(Listed(c), (std::set<std::string>{"services.exe first start shift", "services.exe first start tail",
                                              "onedrive.exe first start shift", "onedrive.exe first start tail",
                                              "explorer.exe cpu total shift", "explorer.exe cpu total tail"}));
  ASSERT_FALSE(c.changes.empty());
  EXPECT_EQ(c.changes[0].name, "OneDrive.exe");
  EXPECT_EQ(c.changes[0].unit, "ms");
}

TEST(CompareCommand, FleetsWithNothingChangedGiveNoFindings) {
  // Pairs of fleets made alike with different seeds, by both generators and
  // at several sizes, small groups among them; one fleet split in two
  // halves; machines of five boots each against machines of one; a fleet
  // against itself.
  struct Case {
    std::string name;
    FleetFigures a, b;
  };
  std::vector<Case> cases;
  for (uint64_t seed = 101; seed < 107; seed += 2) {
    const std::string seeds = std::to_string(seed) + ", " + std::to_string(seed + 1);
    cases.push_back({"seeds " + seeds, Figures(Plan(seed)), Figures(Plan(seed + 1))});
    cases.push_back({"shaped, seeds " + seeds, Figures(Shaped(seed)), Figures(Shaped(seed + 1))});
  }
  for (uint64_t seed = 201; seed < 209; seed += 2) {
    const std::string seeds = std::to_string(seed) + ", " + std::to_string(seed + 1);
    cases.push_back({"30 machines, seeds " + seeds, Figures(Plan(seed, 30)), Figures(Plan(seed + 1, 30))});
    cases.push_back({"30 shaped machines, seeds " + seeds, Figures(Shaped(seed, 30)), Figures(Shaped(seed + 1, 30))});
  }
  Case split{"one fleet split 100/100", {}, {}};
  const auto fleet = test::MakeFleet(Plan(11));
  for (size_t i = 0; i < fleet.size(); ++i) (i < fleet.size() / 2 ? split.a : split.b).Add(fleet[i].fileName, fleet[i].report);
  cases.push_back(std::move(split));
  for (const uint64_t seed : {41, 91}) {
    test::ShapedFleetPlan clustered = Shaped(seed, 20);
    clustered.boots = 5;
    cases.push_back({"20 machines of 5 boots, 100 of 1, seed " + std::to_string(seed), Figures(clustered),
                     Figures(Shaped(seed + 1, 100))});
  }
  cases.push_back({"a fleet against itself", Figures(Plan(11)), Figures(Plan(11))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Comparison result = CompareFleets(c.a, c.b, CompareOptions{});
    EXPECT_GT(result.figures.size(), 40u);
    EXPECT_EQ(Listed(result), std::set<std::string>{});
  }
}

TEST(CompareCommand, ALaterTailIsListedAsTheTail) {
  // A tenth of the machines start explorer 5 s later.
  for (const uint32_t machines : {200u, 1000u}) {
    SCOPED_TRACE(machines);
    test::ShapedFleetPlan after = Shaped(12, machines);
    after.tailShiftMs = {{"explorer.exe", {10, 5000}}};
    CompareOptions options;
    options.minDelta = 150;
    const Comparison c = CompareFleets(Figures(Shaped(11, machines)), Figures(after), options);
    EXPECT_TRUE(Listed(c).count("explorer.exe first start tail"));
    for (const TestedFigure& f : c.changes) EXPECT_EQ(f.item.key, "explorer.exe");
  }
}

TEST(CompareCommand, TheSameMachinesBeforeAndAfterArePaired) {
  // 1000 machines booted twice, explorer 300 ms later on the second boot:
  // each machine against itself finds it, and says so.
  test::ShapedFleetPlan first = Shaped(5, 1000), second = first;
  second.firstBoot = 1;
  second.laterBootShiftMs = {{"explorer.exe", 300}};
  const FleetFigures a = Figures(first), b = Figures(second);
  const Comparison paired = CompareFleets(a, b, CompareOptions{});
  EXPECT_TRUE(paired.paired);
  EXPECT_EQ(paired.machinesInBoth, 1000u);
  EXPECT_EQ(Listed(paired), (std::set<std::string>{"explorer.exe first start shift"}));
  EXPECT_EQ(paired.changes[0].test, "signed-rank");
  EXPECT_NEAR(static_cast<double>(paired.changes[0].location.estimate), 300, 30);
  CompareOptions unpaired;
  unpaired.unpaired = true;
  const Comparison apart = CompareFleets(a, b, unpaired);
  EXPECT_FALSE(apart.paired);
  for (const TestedFigure& f : apart.figures) EXPECT_NE(f.test, "signed-rank");
}

TEST(CompareCommand, ABootThatCameAgainCountsOnce) {
  // Three copies of one boot (upload numbers 1, 5, 6) and two boots of another machine.
  test::ShapedFleetPlan plan = Shaped(3, 2);
  plan.duplicatePercent = 0;
  plan.failedPercent = 0;
  plan.boots = 2;
  const auto fleet = test::MakeShapedFleet(plan);
  ASSERT_EQ(fleet.size(), 4u);
  std::vector<test::FleetReport> uploads = {fleet[0], fleet[0], fleet[0], fleet[2], fleet[3]};
  const std::string id = fleet[0].fileName.substr(18, 40);
  for (const auto& [i, n] : {std::pair{0, 1}, {1, 5}, {2, 6}})
    uploads[static_cast<size_t>(i)].fileName = "proc_startup_perf_" + id + "_" + std::to_string(n) + ".dat";
  FleetFigures f = FiguresOf(uploads);
  EXPECT_EQ(f.reports(), 5u);
  EXPECT_EQ(f.duplicates(), 2u);
  const FleetFigures::Machines m = f.ByMachine();
  EXPECT_EQ(m.ids.size(), 2u);
  EXPECT_EQ(m.boots, 3u);
  EXPECT_EQ(m.values.at({"explorer.exe", kFirstStart}).size(), 2u);  // one value per machine
}

TEST(CompareCommand, SharesAreOfMachinesWithRecordsAndFailedCollectionsAFigureOfTheirOwn) {
  // An agent on every machine; 60 machines more whose collection failed,
  // which moves no share of the machines with records.
  test::FleetPlan with = Plan(12);
  with.addedImages = {{"agent.exe", 2500}};
  const Comparison c = CompareFleets(Figures(Plan(11)), Figures(with), CompareOptions{});
  // One process more in every boot, too.
  ASSERT_EQ(Listed(c), (std::set<std::string>{"agent.exe appeared", "boot processes shift"}));
  EXPECT_EQ(c.appeared[0].share.bHave, c.b.withRecords);
  EXPECT_EQ(c.appeared[0].share.bShare, 1.0);
  test::ShapedFleetPlan failing = Shaped(14);
  failing.failedPercent = 0;
  failing.extraFailed = 60;
  test::ShapedFleetPlan plain = Shaped(13);
  plain.failedPercent = 0;
  const Comparison f = CompareFleets(Figures(plain), Figures(failing), CompareOptions{});
  EXPECT_EQ(Listed(f), std::set<std::string>{"failed collections"});
  ASSERT_TRUE(f.failedCollections);
  EXPECT_EQ(f.failedCollections->share.aHave, 0u);
  EXPECT_EQ(f.failedCollections->share.bHave, 60u);
  EXPECT_EQ(f.b.failedCollections, 60u);
}

TEST(CompareCommand, WhatOneGroupLacksIsListedOnlyWhenTested) {
  // An image on 4% of B's machines that A's 30 lack, and one failed report
  // against 300: neither is evidence of anything appearing (that one
  // collection failed may be).
  test::FleetPlan rare = Plan(32, 300);
  rare.percentOfMachines = {{"Teams.exe", 4}};
  test::FleetPlan none = Plan(31, 30);
  none.percentOfMachines = {{"Teams.exe", 0}};
  report::Report failed;
  failed.header.collectError = 24;
  FleetFigures one;
  one.Add("failed.dat", failed);
  struct Case {
    const char* name;
    FleetFigures a, b;
  } cases[] = {{"30 against 300", Figures(none), Figures(rare)}, {"one failed report", std::move(one), Figures(Plan(33, 300))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Comparison result = CompareFleets(c.a, c.b, CompareOptions{});
    std::set<std::string> listed = Listed(result);
    listed.erase("failed collections");
    EXPECT_EQ(listed, std::set<std::string>{});
  }
}

TEST(CompareCommand, MinDeltaIsTheSmallestShiftListed) {
  report::Report ra, rb;
  ra.records.resize(1);
  ra.records[0].imagePath = u"C:\\x.exe";
  ra.records[0].startTickMs = 100;
  rb = ra;
  rb.records[0].startTickMs = 250;
  FleetFigures fa, fb;
  for (int i = 0; i < 20; ++i) fa.Add("a" + std::to_string(i), ra), fb.Add("b" + std::to_string(i), rb);
  for (const int64_t minDelta : {149, 150, 151}) {
    SCOPED_TRACE(minDelta);
    CompareOptions options;
    options.minDelta = minDelta;
    // The shifts of x.exe's first start and of the boot's last start; no
    // tail, since every value of B is B's 90th percentile.
    EXPECT_EQ(CompareFleets(fa, fb, options).changes.size(), minDelta <= 150 ? 2u : 0u);
  }
}

TEST(CompareCommand, TheCommandLineGivesTheSameFiguresEveryRun) {
  test::TempDir dir;
  test::FleetPlan after = Plan(22);
  after.startShiftMs = {{"lsass.exe", 500}};
  test::WriteFleet(Plan(21), dir / "before");
  test::WriteFleet(after, dir / "after");
  // B as a list of files, relative to the list's folder.
  {
    std::string list;
    for (const auto& e : std::filesystem::directory_iterator(dir / "after"))
      list += "after/" + e.path().filename().string() + "\r\n";
    std::ofstream(dir / "after.txt") << list;
  }
  const auto first = test::RunTool({"compare", dir / "before", dir / "after.txt", "--min-delta", "150", "--json"});
  const auto second = test::RunTool({"compare", dir / "before", dir / "after", "--min-delta", "150", "--json"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, second.out);
  const auto doc = nlohmann::json::parse(first.out);
  EXPECT_EQ(doc["b"]["reports"], 200);
  ASSERT_EQ(doc["changes"].size(), 2u) << first.out;
  EXPECT_EQ(doc["changes"][0]["name"], "lsass.exe");
  EXPECT_EQ(doc["changes"][0]["measure"], "first start");
  EXPECT_GT(doc["changes"][0]["low"], 0);
  // Every figure tested is there, with its test and verdict.
  size_t listed = 0;
  for (const auto& f : doc["figures"]) {
    for (const char* field : {"statistic", "estimate", "low", "high", "p", "pText", "adjustedP", "listed"})
      EXPECT_TRUE(f.contains(field)) << field;
    EXPECT_GE(f["adjustedP"].get<double>(), f["p"].get<double>());
    listed += f["listed"].get<bool>();
  }
  EXPECT_EQ(listed, doc["listed"]);
  EXPECT_TRUE(doc["failedCollections"].contains("adjustedP"));
  const auto text = test::RunTool({"compare", dir / "before", dir / "after", "--min-delta", "150"});
  EXPECT_NE(text.out.find("1 shift of at least 150"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("< 0.001  lsass.exe first start\n"), std::string::npos) << text.out;
  // --exit-code: 3 when something is listed, 0 when nothing is.
  EXPECT_EQ(test::RunTool({"compare", dir / "before", dir / "after", "--exit-code"}).exitCode, kExitListed);
  EXPECT_EQ(test::RunTool({"compare", dir / "before", dir / "before", "--exit-code"}).exitCode, kExitOk);
}

TEST(CompareCommand, AGroupWithoutReadableReportsIsAnError) {
  test::TempDir dir;
  test::WriteFleet(Plan(41, 20), dir / "fleet");
  std::filesystem::create_directories(dir / "empty");
  std::filesystem::create_directories(dir / "broken");
  std::ofstream(dir / "broken/a.dat") << "not a report";
  std::ofstream(dir / "broken/b.dat") << "nor this";
  for (const char* group : {"empty", "broken"}) {
    SCOPED_TRACE(group);
    const std::string path = dir / group;
    const auto run = test::RunTool({"compare", dir / "fleet", path});
    EXPECT_EQ(run.exitCode, kExitBadReport);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("B: " + path + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing compared"), std::string::npos) << run.err;
    const std::string page = dir / (std::string(group) + ".html");
    EXPECT_EQ(test::RunTool({"html", "--compare", path, dir / "fleet", "-o", page}).exitCode, kExitBadReport);
    EXPECT_FALSE(std::filesystem::exists(page));
  }
}

TEST(CompareCommand, AListLongerThanAnyListIsReportedAsOneFile) {
  test::TempDir dir;
  test::WriteFleet(Plan(41), dir / "fleet");
  // No line break in it: read line by line, it would be one path as long as the file.
  const std::string huge = dir / "huge.txt";
  std::ofstream(huge).put('x');
  std::filesystem::resize_file(huge, kMaxListBytes + 1);
  const auto run = test::RunTool({"compare", dir / "fleet", huge});
  EXPECT_EQ(run.exitCode, kExitBadReport);
  ASSERT_LT(run.err.size(), 1000u);
  EXPECT_EQ(run.err.rfind(huge + ": ", 0), 0u) << run.err;
}

}  // namespace
}  // namespace psp::tool
