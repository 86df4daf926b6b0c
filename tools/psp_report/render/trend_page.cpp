#include "tools/psp_report/render/trend_page.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/compare_statistics.h"
#include "tools/psp_report/render/json_value.h"
#include "tools/psp_report/render/trend_json.h"
#include "tools/psp_report/render/trend_texts.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

using nlohmann::ordered_json;

// One landmark day by day: reports with it, median, 90th percentile, as
// the rows of trend count them, each point's title, and the chart's range:
// low and high, the least and greatest value drawn, with their ticks' texts.
// landmark: an index into kLandmarkImages, or their number for the last start.
ordered_json LandmarkJson(const BootHistory& history, const Trend& trend, size_t landmark) {
  ordered_json days = ordered_json::array();
  std::optional<int64_t> low, high;
  for (int32_t d = trend.firstDay; d <= trend.lastDay; ++d) {
    const auto day = history.days().find(d);
    std::vector<int64_t> values;
    if (day != history.days().end())
      values = landmark < kLandmarkImages.size() ? day->second.landmarks[landmark] : day->second.settled;
    ordered_json entry = {{"day", DayText(d)}, {"reports", values.size()}};
    for (const auto& [key, q, name] : {std::tuple{"p50", 0.5, "median"}, {"p90", 0.9, "90th percentile"}}) {
      if (values.empty()) {
        entry[key] = nullptr;
        continue;
      }
      const int64_t v = NearestRank(values, q);
      low = std::min(low.value_or(v), v), high = std::max(high.value_or(v), v);
      entry[key] = v;
      entry[std::string(key) + "Title"] =
          DayText(d) + " " + name + " " + MsText(v) + ", " + Counted(values.size(), "report", "reports");
    }
    days.push_back(std::move(entry));
  }
  // A range of at least one ms; a label for each end that is a value drawn.
  return {{"low", low.value_or(0)},
          {"high", high ? std::max(*high, *low + 1) : 1},
          {"lowText", low ? NumberText(low) : ""},
          {"highText", high && *high != *low ? NumberText(high) : ""},
          {"days", std::move(days)}};
}

ordered_json LandmarkEntry(const std::string& name, const std::string& key, const std::string& measure, ordered_json chart) {
  ordered_json l = {{"name", name}, {"key", key}, {"measure", measure}};
  l.update(chart);
  return l;
}

// The page's sentences, as the terminal's "trend" says them.
ordered_json PageTexts(const BootHistory& history, const Trend& trend, const TrendPageInput& input,
                       const TrendOptions& options) {
  const uint64_t days = history.days().empty() ? 0 : static_cast<uint64_t>(trend.Days());
  const uint64_t unreadable = input.unreadable.size();
  const std::string step = SmallestStepText(trend);
  return {
      {"title", "Start-up over " + Counted(days, "day", "days")},
      {"files", std::to_string(history.reports() - history.unplaced()) + " of " +
                    Counted(input.files, "file placed by its boot's day", "files placed by their boot's day")},
      {"withoutBootTime", history.unplaced() ? ", " + std::to_string(history.unplaced()) + " without a boot time" : ""},
      {"unreadable", unreadable ? std::to_string(unreadable) + " could not be read" : ""},
      {"changes", Counted(trend.changes.size(), "change", "changes")},
      {"noChange", "No change in " + Counted(days, "day", "days")},
      {"smallestStep", step.empty() ? "Too few days or reports for any step to be found."
                                    : "The smallest step from the middle day on that would have been found: " + step + "."},
      {"tested", "Tested: " + Counted(trend.figuresTested, "figure", "figures") + ", each against " +
                     Counted(options.change.permutations, "random order", "random orders") +
                     " of the days; false findings among those listed controlled by the Benjamini-Hochberg procedure at " +
                     RateText(options.falseDiscoveryRate) + "."},
      {"unreadableNote", LeftOutText(unreadable, input.files)},
  };
}

}  // namespace

ordered_json TrendPageData(const BootHistory& history, const Trend& trend, const TrendPageInput& input,
                           const TrendOptions& options) {
  ordered_json landmarks = ordered_json::array();
  if (!history.days().empty()) {
    for (size_t k = 0; k < kLandmarkImages.size(); ++k)
      landmarks.push_back(LandmarkEntry(std::string(kLandmarkImages[k]), std::string(kLandmarkImages[k]), kFirstStart,
                                   LandmarkJson(history, trend, k)));
    landmarks.push_back(LandmarkEntry(kLastStart, kBootKey, kLastStart, LandmarkJson(history, trend, kLandmarkImages.size())));
  }
  ordered_json unreadable = ordered_json::array();
  for (const auto& [file, reason] : input.unreadable) unreadable.push_back({{"file", file}, {"reason", reason}});
  return {{"files", input.files},
          {"unreadable", unreadable},
          {"trend", TrendJson(history, trend, HistoryRows(history, false), false, options, true)},
          {"landmarks", landmarks},
          {"comparePages", input.comparePages},
          {"texts", PageTexts(history, trend, input, options)},
          {"notAvailable", kNotAvailable},
          {"counterNouns", CounterNounsJson<ordered_json>()}};
}

}  // namespace psp::tool
