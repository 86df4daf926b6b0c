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
#include "tools/psp_report/commands/compare_command.h"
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
  const ShiftEstimate e = BootstrapShift(a, b, 500, 7);
  EXPECT_EQ(e.shift, 150);
  EXPECT_EQ(e.low, 150);
  EXPECT_EQ(e.high, 150);
  std::vector<int64_t> noisyA, noisyB;
  for (int i = 0; i < 50; ++i) noisyA.push_back(i * 37 % 101), noisyB.push_back(i * 53 % 97 + 3);
  const ShiftEstimate one = BootstrapShift(noisyA, noisyB, 1000, 42);
  const ShiftEstimate two = BootstrapShift(noisyA, noisyB, 1000, 42);
  EXPECT_EQ(one.low, two.low);
  EXPECT_EQ(one.high, two.high);
  EXPECT_LE(one.low, one.shift);
  EXPECT_GE(one.high, one.shift);
  EXPECT_FALSE(one.ExcludesZero());  // two samples of about the same spread
}

TEST(CompareStatistics, ShiftsOfExtremeValuesStopAtTheEndsOfTheRange) {
  const std::vector<int64_t> low = {INT64_MIN, INT64_MIN + 1}, high = {INT64_MAX, INT64_MAX - 1};
  const ShiftEstimate up = BootstrapShift(low, high, 200, 1);
  EXPECT_EQ(up.shift, INT64_MAX);
  EXPECT_EQ(up.low, INT64_MAX);
  const ShiftEstimate down = BootstrapShift(high, low, 200, 1);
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
  ASSERT_EQ(c.rows.size(), 1u);
  EXPECT_EQ(c.rows[0].item.measure, "cpu");
  EXPECT_EQ(c.rows[0].estimate.bMedian, INT64_MAX);
  EXPECT_EQ(c.rows[0].estimate.shift, INT64_MAX - 2);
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
  EXPECT_GT(c.compared, 30u);
  std::map<std::string, int64_t> planted = {{"services.exe start", 400}, {"onedrive.exe start", 2000},
                                            {"explorer.exe cpu", 1500}};
  std::set<std::string> found;
  for (const CompareRow& r : c.rows) {
    const std::string what = r.item.key + " " + r.item.measure;
    SCOPED_TRACE(what);
    found.insert(what);
    ASSERT_TRUE(planted.count(what));
    const int64_t shift = planted[what];
    EXPECT_TRUE(r.estimate.ExcludesZero());
    EXPECT_GT(r.estimate.low, 0);
    EXPECT_GT(r.estimate.shift, shift / 2);
    EXPECT_LT(r.estimate.shift, shift * 3 / 2);
  }
  EXPECT_EQ(found.size(), planted.size());
  // Largest first.
  ASSERT_EQ(c.rows.size(), 3u);
  EXPECT_EQ(c.rows[0].name, "OneDrive.exe");
  EXPECT_EQ(c.rows[0].unit, "ms");

  // The same fleet against itself: nothing moved.
  const Comparison same = CompareFleets(Figures(Plan(11)), Figures(Plan(11)), CompareOptions{});
  EXPECT_TRUE(same.rows.empty());
}

TEST(CompareCommand, ABootThatEndsLaterIsAChangeOfTheBoot) {
  // Teams.exe moved past the one-off programs that end most boots.
  test::FleetPlan after = Plan(32);
  after.startShiftMs = {{"Teams.exe", 12000}};
  CompareOptions options;
  options.minDelta = 300;
  const Comparison c = CompareFleets(Figures(Plan(31)), Figures(after), options);
  std::set<std::string> found;
  for (const CompareRow& r : c.rows) found.insert(r.item.key + " " + r.item.measure);
  EXPECT_EQ(found, (std::set<std::string>{"teams.exe start", "boot last start"}));
  for (const CompareRow& r : c.rows) EXPECT_EQ(r.unit, "ms");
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
  ASSERT_EQ(doc["changes"].size(), 1u) << first.out;
  EXPECT_EQ(doc["changes"][0]["name"], "lsass.exe");
  EXPECT_EQ(doc["changes"][0]["measure"], "start");
  EXPECT_GT(doc["changes"][0]["low"], 0);
  const auto text = test::RunTool({"compare", dir / "before", dir / "after", "--min-delta", "150"});
  EXPECT_NE(text.out.find("1 changes larger than 150"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" lsass.exe start\n"), std::string::npos) << text.out;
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
