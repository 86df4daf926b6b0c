// compare on generated fleets with shifts planted in known images.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tests/tools/fleet_reports.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/model/fleet_comparison.h"
#include "tools/psp_report/model/report_inputs.h"

namespace psp::tool {
namespace {

FleetFigures Figures(const test::FleetPlan& plan) {
  FleetFigures f;
  for (const auto& r : test::MakeFleet(plan)) f.Add(r.report);
  return f;
}

test::FleetPlan Plan(uint64_t seed) {
  test::FleetPlan plan;
  plan.seed = seed;
  plan.machines = 200;
  return plan;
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

TEST(CompareStatistics, ConstantGroupsGiveAnExactShiftAndResamplingIsRepeatable) {
  const std::vector<int64_t> a(30, 100), b(40, 250);
  const QuantileShift e = BootstrapShift(a, b, 500, 7).median;
  EXPECT_EQ(e.shift, 150);
  EXPECT_EQ(e.low, 150);
  EXPECT_EQ(e.high, 150);
  EXPECT_EQ(e.p, 0);  // every resample moved by 150: no chance of none
  std::vector<int64_t> noisyA, noisyB;
  for (int i = 0; i < 50; ++i) noisyA.push_back(i * 37 % 101), noisyB.push_back(i * 53 % 97 + 3);
  const QuantileShift one = BootstrapShift(noisyA, noisyB, 1000, 42).median;
  const QuantileShift two = BootstrapShift(noisyA, noisyB, 1000, 42).median;
  EXPECT_EQ(one.low, two.low);
  EXPECT_EQ(one.high, two.high);
  EXPECT_LE(one.low, one.shift);
  EXPECT_GE(one.high, one.shift);
  EXPECT_FALSE(one.ExcludesZero());  // two samples of about the same spread
  EXPECT_GT(one.p, 0.05);
}

TEST(CompareStatistics, ShiftsOfExtremeValuesStopAtTheEndsOfTheRange) {
  const std::vector<int64_t> low = {INT64_MIN, INT64_MIN + 1}, high = {INT64_MAX, INT64_MAX - 1};
  const QuantileShift up = BootstrapShift(low, high, 200, 1).median;
  EXPECT_EQ(up.shift, INT64_MAX);
  EXPECT_EQ(up.low, INT64_MAX);
  const QuantileShift down = BootstrapShift(high, low, 200, 1).median;
  EXPECT_EQ(down.shift, INT64_MIN);
  EXPECT_TRUE(down.ExcludesZero());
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
  for (int i = 0; i < 5; ++i) fa.Add(a), fb.Add(b);
  const Comparison c = CompareFleets(fa, fb, CompareOptions{});
  ASSERT_EQ(c.changes.size(), 2u);
  for (const QuantileFinding& f : c.changes) {
    EXPECT_EQ(f.item.measure, "cpu total");
    EXPECT_EQ(f.estimate.b, INT64_MAX);
    EXPECT_EQ(f.estimate.shift, INT64_MAX - 2);
  }
}

std::set<std::string> Listed(const Comparison& c) {
  std::set<std::string> out;
  for (const QuantileFinding& r : c.changes) out.insert(r.item.key + " " + r.item.measure + " " + r.statistic);
  for (const ShareFinding& r : c.shares) out.insert(r.key + " share");
  for (const ShareFinding& r : c.appeared) out.insert(r.key + " appeared");
  for (const ShareFinding& r : c.vanished) out.insert(r.key + " vanished");
  return out;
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
  EXPECT_EQ(c.aReports, 200u);
  EXPECT_GT(c.quantilesTested, 60u);
  std::map<std::string, int64_t> planted = {{"services.exe first start", 400}, {"onedrive.exe first start", 2000},
                                            {"explorer.exe cpu total", 1500}};
  for (const QuantileFinding& r : c.changes) {
    const std::string what = r.item.key + " " + r.item.measure;
    SCOPED_TRACE(what);
    ASSERT_TRUE(planted.count(what));
    const int64_t shift = planted[what];
    EXPECT_GT(r.estimate.low, 0);
    EXPECT_LE(r.estimate.p, c.largestP);
    EXPECT_GT(r.estimate.shift, shift / 2);
    EXPECT_LT(r.estimate.shift, shift * 3 / 2);
  }
  // Each planted shift moves the median and the 90th percentile alike.
  EXPECT_EQ(Listed(c), (std::set<std::string>{"services.exe first start median", "services.exe first start p90",
                                              "onedrive.exe first start median", "onedrive.exe first start p90",
                                              "explorer.exe cpu total median", "explorer.exe cpu total p90"}));
  // Largest first.
  ASSERT_FALSE(c.changes.empty());
  EXPECT_EQ(c.changes[0].name, "OneDrive.exe");
  EXPECT_EQ(c.changes[0].unit, "ms");
}

TEST(CompareCommand, FleetsWithNothingChangedGiveNoFindings) {
  // Pairs of fleets made alike with different seeds, and one fleet split in
  // two halves: every figure's difference is chance, so nothing is listed.
  struct Case {
    std::string name;
    FleetFigures a, b;
  };
  std::vector<Case> cases;
  for (uint64_t seed = 101; seed < 115; seed += 2)
    cases.push_back({"seeds " + std::to_string(seed) + ", " + std::to_string(seed + 1), Figures(Plan(seed)),
                     Figures(Plan(seed + 1))});
  Case split{"one fleet split 100/100", {}, {}};
  const auto fleet = test::MakeFleet(Plan(11));
  for (size_t i = 0; i < fleet.size(); ++i) (i < fleet.size() / 2 ? split.a : split.b).Add(fleet[i].report);
  cases.push_back(std::move(split));
  cases.push_back({"a fleet against itself", Figures(Plan(11)), Figures(Plan(11))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Comparison result = CompareFleets(c.a, c.b, CompareOptions{});
    EXPECT_GT(result.quantilesTested + result.sharesTested, 80u);
    EXPECT_EQ(Listed(result), std::set<std::string>{});
  }
}

TEST(CompareCommand, ALaterTailIsListedAsTheNinetiethPercentile) {
  // A fifth of the machines start explorer 5 s later.
  test::FleetPlan after = Plan(12);
  after.tailShiftMs = {{"explorer.exe", {20, 5000}}};
  CompareOptions options;
  options.minDelta = 150;
  const Comparison c = CompareFleets(Figures(Plan(11)), Figures(after), options);
  EXPECT_EQ(Listed(c), std::set<std::string>{"explorer.exe first start p90"});
  ASSERT_EQ(c.changes.size(), 1u);
  EXPECT_GT(c.changes[0].estimate.shift, 4000);
}

TEST(CompareCommand, AnImageThatOnlyOneGroupHasIsNamed) {
  test::FleetPlan with = Plan(12);
  with.addedImages = {{"agent.exe", 2500}};
  CompareOptions options;
  options.minDelta = 150;
  const Comparison c = CompareFleets(Figures(Plan(11)), Figures(with), options);
  EXPECT_EQ(Listed(c), std::set<std::string>{"agent.exe appeared"});
  ASSERT_EQ(c.appeared.size(), 1u);
  const ShareShift& e = c.appeared[0].estimate;
  EXPECT_EQ(e.aHave, 0u);
  EXPECT_EQ(e.bHave, 194u);  // every machine whose collection did not fail
  EXPECT_LT(e.bInterval.low, e.bShare);
  EXPECT_GT(e.bInterval.high, e.bShare);
  EXPECT_LT(e.p, 1e-9);
  // The other way round it vanished.
  const Comparison back = CompareFleets(Figures(with), Figures(Plan(11)), options);
  EXPECT_EQ(Listed(back), std::set<std::string>{"agent.exe vanished"});
}

TEST(CompareCommand, AnImageOnMoreMachinesIsAShareThatMoved) {
  test::FleetPlan more = Plan(12);
  more.percentOfMachines = {{"Teams.exe", 80}};  // from 50
  CompareOptions options;
  options.minDelta = 150;
  const Comparison c = CompareFleets(Figures(Plan(11)), Figures(more), options);
  EXPECT_EQ(Listed(c), std::set<std::string>{"teams.exe share"});
  ASSERT_EQ(c.shares.size(), 1u);
  const ShareShift& e = c.shares[0].estimate;
  EXPECT_GT(e.shift, 0.2);
  EXPECT_LT(e.shift, 0.4);
  EXPECT_GT(e.interval.low, 0);
  EXPECT_LT(e.interval.low, e.shift);
  EXPECT_GT(e.interval.high, e.shift);
  EXPECT_LT(e.p, 1e-6);
}

TEST(CompareCommand, ABootThatEndsLaterIsAChangeOfTheBoot) {
  // Teams.exe moved past the one-off programs that end most boots.
  test::FleetPlan after = Plan(32);
  after.startShiftMs = {{"Teams.exe", 12000}};
  CompareOptions options;
  options.minDelta = 300;
  const Comparison c = CompareFleets(Figures(Plan(31)), Figures(after), options);
  EXPECT_EQ(Listed(c), (std::set<std::string>{"teams.exe first start median", "teams.exe first start p90",
                                              "boot last start median", "boot last start p90"}));
  for (const QuantileFinding& r : c.changes) EXPECT_EQ(r.unit, "ms");
}

TEST(CompareCommand, MinDeltaIsTheSmallestShiftListed) {
  report::Report ra, rb;
  ra.records.resize(1);
  ra.records[0].imagePath = u"C:\\x.exe";
  ra.records[0].startTickMs = 100;
  rb = ra;
  rb.records[0].startTickMs = 250;
  FleetFigures fa, fb;
  for (int i = 0; i < 20; ++i) fa.Add(ra), fb.Add(rb);
  for (const int64_t minDelta : {149, 150, 151}) {
    SCOPED_TRACE(minDelta);
    CompareOptions options;
    options.minDelta = minDelta;
    EXPECT_EQ(CompareFleets(fa, fb, options).changes.size(), minDelta <= 150 ? 4u : 0u);
  }
}

TEST(CompareCommand, TheCommandLineGivesTheSameChangesEveryRun) {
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
  EXPECT_EQ(doc["bReports"], 200);
  ASSERT_EQ(doc["changes"].size(), 2u) << first.out;
  EXPECT_EQ(doc["changes"][0]["name"], "lsass.exe");
  EXPECT_EQ(doc["changes"][0]["measure"], "first start");
  EXPECT_GT(doc["changes"][0]["low"], 0);
  const auto text = test::RunTool({"compare", dir / "before", dir / "after", "--min-delta", "150"});
  EXPECT_NE(text.out.find("2 changes of at least 150"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" lsass.exe first start, median\n"), std::string::npos) << text.out;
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
  EXPECT_NE(run.out.find("B: 0 reports"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace psp::tool
