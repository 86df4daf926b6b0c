#include "tools/psp_report/render/trend_json.h"

#include <algorithm>

#include "tools/psp_report/render/comparison_json.h"
#include "tools/psp_report/render/json_value.h"
#include "tools/psp_report/render/trend_texts.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

using nlohmann::ordered_json;

ordered_json LevelJson(const TrendLevel& l) {
  return {{"value", l.value}, {"low", l.low}, {"high", l.high}, {"count", l.count},
          {"firstDay", DayText(l.firstDay)}, {"lastDay", DayText(l.lastDay)}};
}

ordered_json StretchJson(int32_t first, int32_t last, uint64_t reports, uint64_t failed) {
  return {{"firstDay", DayText(first)}, {"lastDay", DayText(last)}, {"reports", reports}, {"failedCollections", failed}};
}

}  // namespace

std::vector<std::string> ImagesMovedWith(const Comparison& c) {
  std::vector<std::string> names;
  auto add = [&](const std::string& key, const std::string& name) {
    if (key != kBootKey && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const auto* list : {&c.changes, &c.appeared, &c.vanished, &c.shares})
    for (const TestedFigure& f : *list) add(f.item.key, f.name);
  return names;
}

ordered_json TrendJson(const BootHistory& history, const Trend& trend, const std::vector<HistoryRow>& rows,
                       bool byWeek, const TrendOptions& options, bool withTexts) {
  ordered_json changes = ordered_json::array();
  for (const TrendChange& c : trend.changes) {
    const StretchComparison& s = trend.comparisons[c.movedWith];
    changes.push_back({{"day", DayText(c.day)},
                       {"figure", c.Figure()},
                       {"key", c.key},
                       {"measure", c.measure},
                       {"statistic", StatisticKey(c.statistic)},
                       {"unit", c.unit},
                       {"before", LevelJson(c.before)},
                       {"after", LevelJson(c.after)},
                       {"p", c.p},
                       {"pText", PValueText(c.p)},
                       {"images", ImagesMovedWith(s.comparison)},
                       {"comparison", c.movedWith}});
    if (withTexts) changes.back().update({{"headlineText", TrendChangeText(c)}, {"levelsText", TrendLevelsText(c)}});
  }
  ordered_json comparisons = ordered_json::array();
  for (const StretchComparison& s : trend.comparisons) {
    comparisons.push_back({{"before", StretchJson(s.beforeFirst, s.beforeLast, s.beforeReports, s.beforeFailed)},
                           {"after", StretchJson(s.afterFirst, s.afterLast, s.afterReports, s.afterFailed)},
                           {"movedWith", ComparisonJson(s.comparison, options.compare)}});
    if (withTexts) comparisons.back()["daysText"] = StretchComparisonText(s);
  }
  ordered_json series = ordered_json::array();
  for (size_t r = 0; r < rows.size(); ++r) {
    const HistoryRow& row = rows[r];
    const std::vector<size_t> marked = ChangesOnRow(trend, rows, r);
    series.push_back({{byWeek ? "week" : "day", row.label},
                      {"firstDay", DayText(row.firstDay)},
                      {"reports", row.reports},
                      {"machines", row.machines},
                      {"failedCollections", row.failedCollections},
                      {"desktopMedianMs", JsonOrNull<ordered_json>(row.desktopMedian)},
                      {"desktopP90Ms", JsonOrNull<ordered_json>(row.desktopP90)},
                      {"settledMedianMs", JsonOrNull<ordered_json>(row.settledMedian)},
                      {"settledP90Ms", JsonOrNull<ordered_json>(row.settledP90)},
                      {"changes", marked}});
    if (withTexts)
      series.back().update({{"reportsText", std::to_string(row.reports)},
                            {"machinesText", std::to_string(row.machines)},
                            {"failedCollectionsText", std::to_string(row.failedCollections)},
                            {"desktopMedianMsText", NumberText(row.desktopMedian)},
                            {"desktopP90MsText", NumberText(row.desktopP90)},
                            {"settledMedianMsText", NumberText(row.settledMedian)},
                            {"settledP90MsText", NumberText(row.settledP90)},
                            {"changesText", ChangesText(trend, marked)}});
  }
  ordered_json smallest = nullptr;
  if (trend.changes.empty())
    smallest = {{"desktopMedianMs", JsonOrNull<ordered_json>(trend.smallestDesktopStep)},
                {"settledMedianMs", JsonOrNull<ordered_json>(trend.smallestSettledStep)}};
  return {{"reports", history.reports()},
          {"withoutBootTime", history.unplaced()},
          {"by", byWeek ? "week" : "day"},
          {"firstDay", history.days().empty() ? ordered_json() : ordered_json(DayText(trend.firstDay))},
          {"lastDay", history.days().empty() ? ordered_json() : ordered_json(DayText(trend.lastDay))},
          {"days", history.days().empty() ? 0 : trend.Days()},
          {"figuresTested", trend.figuresTested},
          {"permutations", options.change.permutations},
          {"largestP", trend.largestP},
          {"changes", changes},
          {"smallestStep", smallest},
          {"comparisons", comparisons},
          {"rows", series}};
}

}  // namespace psp::tool
