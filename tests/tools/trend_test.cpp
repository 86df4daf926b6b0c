// trend: change points on days of generated scores, and on generated
// histories with changes planted from a known day; the calendar of its rows;
// write_fleet's refusals of counts it cannot use.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "common/split_mix.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/fleet_history.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/model/boot_history.h"
#include "tools/psp_report/model/change_points.h"
#include "tools/psp_report/model/machine_history.h"
#include "tools/psp_report/model/trend_changes.h"

namespace psp::tool {
namespace {

ChangeOptions Quick() {
  ChangeOptions o;
  o.permutations = 999;
  return o;
}

// 60 days of values around 1000 (spread 100), reports per day given by
// perDay(d), each value passed through plant(day, i, value).
template <class PerDay, class Plant>
FigureDays Days(ChangeStatistic s, uint64_t seed, PerDay perDay, Plant plant) {
  SplitMix64 rnd(seed);
  FigureDays f{s, std::vector<std::vector<int64_t>>(60), {}};
  for (size_t d = 0; d < 60; ++d)
    for (size_t i = 0; i < perDay(d); ++i)
      f.values[d].push_back(plant(d, i, 900 + static_cast<int64_t>(rnd.Below(101) + rnd.Below(101))));
  return f;
}

TEST(ChangePoints, AStepOrATailIsFoundOnItsDayAndNothingElseIsFound) {
  const auto even = [](size_t) { return size_t{30}; };
  // Few reports, weekends and whole days without any.
  const auto uneven = [](size_t d) { return d % 7 == 3 ? size_t{0} : d % 7 >= 5 ? size_t{2} : size_t{12}; };
  const auto none = [](size_t, size_t, int64_t v) { return v; };
  struct Case {
    const char* what;
    FigureDays days;
    bool changed;
    size_t day;
  } cases[] = {
      {"no change", Days(ChangeStatistic::kMedian, 1, even, none), false, 0},
      {"no change, few reports and empty days", Days(ChangeStatistic::kMedian, 2, uneven, none), false, 0},
      {"no change, the tail", Days(ChangeStatistic::kP90, 3, uneven, none), false, 0},
      {"a step from day 30", Days(ChangeStatistic::kMedian, 4, even, [](size_t d, size_t, int64_t v) { return d >= 30 ? v + 60 : v; }),
       true, 30},
      {"a step from day 20, few reports", Days(ChangeStatistic::kMedian, 5, uneven, [](size_t d, size_t, int64_t v) { return d >= 20 ? v + 80 : v; }),
       true, 20},
      {"a tail from day 40", Days(ChangeStatistic::kP90, 6, even, [](size_t d, size_t i, int64_t v) { return d >= 40 && i % 10 == 0 ? v + 5000 : v; }),
       true, 40},
      {"one odd day", Days(ChangeStatistic::kMedian, 7, even, [](size_t d, size_t, int64_t v) { return d == 30 ? v + 5000 : v; }),
       false, 0},
      {"one odd day in the tail", Days(ChangeStatistic::kP90, 8, even, [](size_t d, size_t, int64_t v) { return d == 30 ? v + 5000 : v; }),
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChangeScan scan = ScanForChange(ScoresOf(c.days, 0, c.days.days()), 0, Quick());
    ASSERT_TRUE(scan.tested);
    if (!c.changed) {
      EXPECT_GT(scan.p, 0.05);
      continue;
    }
    EXPECT_LE(scan.p, 0.002);
    EXPECT_EQ(scan.day, c.day);
  }
}

TEST(ChangePoints, ASharesRiseAndTwoStepsAreEachFound) {
  SplitMix64 rnd(9);
  FigureDays share{ChangeStatistic::kShare, {}, {}};
  for (size_t d = 0; d < 60; ++d) {
    uint64_t have = 0;
    for (int i = 0; i < 40; ++i) have += rnd.Below(100) < (d >= 25 ? 20u : 5u);
    share.shares.emplace_back(have, 40);
  }
  const ChangeScan s = ScanForChange(ScoresOf(share, 0, 60), 0, Quick());
  EXPECT_LE(s.p, 0.002);
  EXPECT_EQ(s.day, 25u);

  const FigureDays two = Days(ChangeStatistic::kMedian, 10, [](size_t) { return size_t{30}; },
                              [](size_t d, size_t, int64_t v) { return v + (d >= 20 ? 100 : 0) + (d >= 45 ? 100 : 0); });
  const ChangeScan first = ScanForChange(ScoresOf(two, 0, 60), 0, Quick());
  const auto points = FindChangePoints(two, first, 0.01, Quick());
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].day, 20u);
  EXPECT_EQ(points[1].day, 45u);
}

TEST(ChangePoints, TooFewDaysOrEqualScoresAreNotTested) {
  FigureDays few{ChangeStatistic::kMedian, {{1, 2}, {3}, {}, {4, 5}, {6}}, {}};
  EXPECT_FALSE(ScanForChange(ScoresOf(few, 0, 5), 0, Quick()).tested);
  FigureDays flat{ChangeStatistic::kMedian, std::vector<std::vector<int64_t>>(20, {7, 7, 7}), {}};
  EXPECT_FALSE(ScanForChange(ScoresOf(flat, 0, 20), 0, Quick()).tested);
}

TEST(BootHistoryDays, DaysAndIsoWeeksAsTheRowsNameThem) {
  struct Case {
    const char* date;
    int32_t day;
    const char* week;
  } cases[] = {
      {"1970-01-01", 0, "1970-W01"},      {"2026-12-23", 20810, "2026-W52"}, {"2026-12-28", 20815, "2026-W53"},
      {"2027-01-03", 20821, "2026-W53"}, {"2027-01-04", 20822, "2027-W01"}, {"2024-02-29", 19782, "2024-W09"},
      {"2020-12-31", 18627, "2020-W53"}, {"2021-01-04", 18631, "2021-W01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(DayText(c.day), c.date);
    EXPECT_EQ(WeekText(c.day), c.week);
    EXPECT_EQ((c.day - WeekStart(c.day) + 7) % 7, (c.day + 3) % 7);  // Monday starts the week
  }
  // 2026-12-23 06:00 UTC as FILETIME.
  EXPECT_EQ(DayOf(134424792000000000ull), 20810);
}

BootHistory HistoryOf(const test::HistoryPlan& plan) {
  BootHistory history;
  test::ForEachHistoryReport(plan, [&](uint32_t, const test::FleetReport& f) { history.Add(f.fileName, f.report); });
  return history;
}

test::HistoryPlan Planted(uint64_t seed) {
  test::HistoryPlan plan;
  plan.fleet.seed = seed;
  plan.fleet.machines = 300;
  plan.days = 40;
  plan.reportsPerDay = 100;
  plan.changeDay = 20;
  return plan;
}

TEST(Trend, EachPlantedChangeIsFoundOnItsDayWithItsImageAndAnUnchangedHistoryHasNone) {
  TrendOptions options;
  options.change.permutations = 1999;
  struct Case {
    const char* what;
    test::HistoryPlan plan;
    std::string figure;  // "" for none
    std::string image;
  } cases[] = {
      {"unchanged", Planted(1), "", ""},
      {"a step", Planted(2), "explorer.exe first start, median", "explorer.exe"},
      {"a tail", Planted(3), "explorer.exe first start, 90th percentile", ""},
      {"an agent on a share of machines", Planted(4), "agent.exe, share of machines", "agent.exe"},
      {"failed collections", Planted(5), "failed collections, share of boots", ""},
  };
  cases[1].plan.fleet.startShiftMs["explorer.exe"] = 800;
  cases[2].plan.fleet.tailShiftMs["explorer.exe"] = {10, 5000};
  cases[3].plan.fleet.addedImages["agent.exe"] = 300;
  cases[3].plan.fleet.percentOfMachines["agent.exe"] = 30;
  cases[4].plan.failedPercent = 15;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BootHistory history = HistoryOf(c.plan);
    const Trend trend = FindTrend(history, options);
    EXPECT_EQ(trend.Days(), 40);
    if (c.figure.empty()) {
      EXPECT_TRUE(trend.changes.empty()) << trend.changes[0].Figure();
      EXPECT_TRUE(trend.smallestDesktopStep.has_value());
      continue;
    }
    const auto found = std::find_if(trend.changes.begin(), trend.changes.end(),
                                    [&](const TrendChange& x) { return x.Figure() == c.figure; });
    ASSERT_NE(found, trend.changes.end());
    EXPECT_LE(std::abs(found->day - (trend.firstDay + 20)), 1);
    EXPECT_LT(found->p, 0.01);
    if (!c.image.empty()) {
      const Comparison& moved = trend.comparisons[found->movedWith].comparison;
      bool named = false;
      for (const auto* list : {&moved.changes, &moved.appeared, &moved.shares})
        for (const TestedFigure& f : *list) named |= f.item.key == c.image;
      EXPECT_TRUE(named);
    }
  }
}

TEST(Trend, RowsCountMachinesOnceAndFailedCollections) {
  test::HistoryPlan plan = Planted(6);
  plan.fleet.machines = 20;  // each machine boots several times a week
  plan.fleet.awkward = false;  // every report an upload copy, no collection failing on its own
  plan.days = 14;
  plan.changeDay = 7;
  plan.failedPercent = 50;
  const BootHistory history = HistoryOf(plan);
  const auto days = HistoryRows(history, false);
  const auto weeks = HistoryRows(history, true);
  ASSERT_EQ(days.size(), 14u);
  ASSERT_EQ(weeks.size(), 3u);
  EXPECT_EQ(weeks[0].label, "2026-W52");
  EXPECT_EQ(weeks[2].label, "2027-W01");
  uint64_t reports = 0, failed = 0, weekReports = 0, weekFailed = 0;
  for (size_t d = 0; d < days.size(); ++d) {
    SCOPED_TRACE(days[d].label);
    reports += days[d].reports;
    failed += days[d].failedCollections;
    EXPECT_EQ(days[d].failedCollections == 0, d < 7);
    EXPECT_LE(days[d].machines, 20u);
  }
  for (const HistoryRow& r : weeks) {
    weekReports += r.reports;
    weekFailed += r.failedCollections;
    EXPECT_EQ(r.machines, 20u);  // every machine of the pool boots within a week of 100 reports a day
    EXPECT_GT(r.reports, 20u);
  }
  EXPECT_EQ(reports, history.reports());
  EXPECT_EQ(weekReports, reports);
  EXPECT_EQ(weekFailed, failed);
}

TEST(Trend, EachMachinesLatestBootAgainstItsUsualNamesWhatCameLater) {
  test::HistoryPlan plan = Planted(7);
  plan.fleet.machines = 100;  // each boots about every other day
  plan.reportsPerDay = 50;
  plan.days = 20;
  plan.changeDay = 19;  // the last day: on it, a tenth of the machines' explorer 5 s later, and an agent
  plan.fleet.tailShiftMs["explorer.exe"] = {10, 5000};
  plan.fleet.addedImages["agent.exe"] = 300;
  MachineHistory machines;
  test::ForEachHistoryReport(plan, [&](uint32_t, const test::FleetReport& f) { machines.Add(f.fileName, f.report); });
  const auto latest = LatestAgainstUsual(machines);
  ASSERT_GT(latest.size(), 20u);
  // Most later first; the first ones are the planted tail's, explorer named with its 5 s.
  for (size_t i = 1; i < latest.size(); ++i)
    if (latest[i].LaterMs()) {
      EXPECT_GE(*latest[i - 1].LaterMs(), *latest[i].LaterMs());
    }
  ASSERT_TRUE(latest[0].LaterMs());
  EXPECT_GT(*latest[0].LaterMs(), 4000);
  ASSERT_FALSE(latest[0].later.empty());
  EXPECT_EQ(latest[0].later[0].name, "explorer.exe");
  EXPECT_GT(latest[0].later[0].LaterMs(), 4000);
  // The agent is on no earlier boot of the machines whose latest boot came on the last day.
  size_t onLastDay = 0, withAgent = 0;
  for (const LatestBoot& m : latest) {
    if (DayOf(m.bootTime) != 20810 + 19) continue;
    ++onLastDay;
    for (const auto& [name, start] : m.added) withAgent += name == "agent.exe";
  }
  EXPECT_GT(onLastDay, 5u);
  // All but those that booted more than once that day.
  EXPECT_GE(withAgent * 10, onLastDay * 7);
}

TEST(TrendCommand, AHistoryInTextAndJsonAndNothingToTellOfIsAnError) {
  test::TempDir dir;
  test::HistoryPlan plan = Planted(8);
  plan.days = 21;
  plan.reportsPerDay = 40;
  plan.changeDay = 10;
  plan.fleet.startShiftMs["explorer.exe"] = 1000;
  test::WriteHistory(plan, dir.path() + "/history");
  const test::ToolRun json = test::RunTool({"trend", dir.path() + "/history", "--json", "--permutations", "999"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const auto doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["days"], 21);
  EXPECT_EQ(doc["rows"].size(), 21u);
  ASSERT_FALSE(doc["changes"].empty());
  EXPECT_EQ(doc["changes"][0]["day"], "2027-01-02");
  EXPECT_EQ(doc["changes"][0]["figure"], "explorer.exe first start, median");
  const test::ToolRun weeks = test::RunTool({"trend", dir.path() + "/history", "--by", "week", "--permutations", "999"});
  ASSERT_EQ(weeks.exitCode, 0) << weeks.err;
  EXPECT_NE(weeks.out.find("explorer.exe first start, median: 9.6 s → 10.6 s from 2027-01-02\n"), std::string::npos)
      << weeks.out;
  EXPECT_NE(weeks.out.find("\n2026-W53 "), std::string::npos);

  std::filesystem::create_directory(dir.path() + "/empty");
  for (const auto& args : {std::vector<std::string>{"trend", dir.path() + "/empty"},
                           {"html", "--trend", dir.path() + "/empty", "-o", dir.path() + "/trend.html"}}) {
    SCOPED_TRACE(args[0]);
    const test::ToolRun none = test::RunTool(args);
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("no readable report: no history to tell of"), std::string::npos) << none.err;
    EXPECT_EQ(none.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/trend.html"));
}

int RunWriteFleet(const std::string& args) {
  const int status = std::system((std::string(PSP_WRITE_FLEET) + " " + args + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WriteFleet, RefusesCountsItCannotUseAndWritesNothing) {
  test::TempDir dir;
  for (const char* bad : {"--machines -5", "--machines", "--machines abc", "--machines 12x", "--seed",
                          "--days 0", "--per-day -1", "--failed-percent 101", "--start-shift explorer.exe",
                          "--tail-shift explorer.exe=5000"}) {
    SCOPED_TRACE(bad);
    const std::string out = dir.path() + "/fleet";
    EXPECT_NE(RunWriteFleet("'" + out + "' " + bad), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  EXPECT_EQ(RunWriteFleet("'" + dir.path() + "/few' --machines 3 --plain"), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() + "/few"), {}), 3);
}

}  // namespace
}  // namespace psp::tool
