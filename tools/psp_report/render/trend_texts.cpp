#include "tools/psp_report/render/trend_texts.h"

#include "tools/psp_report/model/boot_history.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

std::string LevelWithInterval(const TrendChange& c, const TrendLevel& l) {
  const bool share = c.unit.empty();
  const auto text = [&](double v) { return share ? ShareText(v) : std::to_string(static_cast<int64_t>(v)); };
  return text(l.value) + (share ? "" : " " + c.unit) + " " + IntervalText(text(l.low), text(l.high)) + " of " +
         std::to_string(l.count);
}

}  // namespace

std::string TrendLevelText(const TrendChange& c, const TrendLevel& l) {
  return c.unit.empty() ? ShareText(l.value) : DurationText(static_cast<int64_t>(l.value));
}

std::string TrendChangeText(const TrendChange& c) {
  return c.Figure() + ": " + TrendLevelText(c, c.before) + " → " + TrendLevelText(c, c.after) + " from " + DayText(c.day);
}

std::string TrendLevelsText(const TrendChange& c) {
  return LevelWithInterval(c, c.before) + " → " + LevelWithInterval(c, c.after) +
         (c.measure == kFailedCollections ? " boots" : " machine-days") + "; p " + PValueText(c.p);
}

std::vector<size_t> ChangesOnRow(const Trend& trend, const std::vector<HistoryRow>& rows, size_t row) {
  const int32_t end = row + 1 < rows.size() ? rows[row + 1].firstDay : trend.lastDay + 1;
  std::vector<size_t> on;
  for (size_t k = 0; k < trend.changes.size(); ++k)
    if (trend.changes[k].day >= rows[row].firstDay && trend.changes[k].day < end) on.push_back(k);
  return on;
}

std::string ChangesText(const Trend& trend, const std::vector<size_t>& changes) {
  std::string text;
  for (size_t k : changes) text += (text.empty() ? "" : "; ") + trend.changes[k].Figure();
  return text;
}

std::string StretchText(int32_t firstDay, int32_t lastDay) { return DayText(firstDay) + " to " + DayText(lastDay); }

std::string StretchComparisonText(const StretchComparison& s) {
  return StretchText(s.beforeFirst, s.beforeLast) + " against " + StretchText(s.afterFirst, s.afterLast);
}

std::string SmallestStepText(const Trend& trend) {
  if (!trend.smallestDesktopStep && !trend.smallestSettledStep) return "";
  const auto step = [](const std::optional<int64_t>& ms) { return ms ? "+" + DurationText(*ms) : std::string("none"); };
  return "desktop median " + step(trend.smallestDesktopStep) + ", settled median " + step(trend.smallestSettledStep);
}

}  // namespace psp::tool
