#include "tools/psp_report/render/trend_page.h"

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/compare_statistics.h"
#include "tools/psp_report/render/json_value.h"
#include "tools/psp_report/render/trend_json.h"

namespace psp::tool {
namespace {

using nlohmann::ordered_json;

// One landmark day by day: reports with it, median, 90th percentile.
ordered_json LandmarkDays(const BootHistory& history, const Trend& trend, const CompareItem& item) {
  ordered_json days = ordered_json::array();
  for (int32_t d = trend.firstDay; d <= trend.lastDay; ++d) {
    const auto day = history.days().find(d);
    std::vector<int64_t> values;
    if (day != history.days().end())
      if (const auto v = day->second.figures.values().find(item); v != day->second.figures.values().end()) values = v->second;
    const size_t n = values.size();
    const auto median = n ? std::optional<int64_t>(NearestRank(values, 0.5)) : std::nullopt;
    const auto p90 = n ? std::optional<int64_t>(NearestRank(values, 0.9)) : std::nullopt;
    days.push_back({{"day", DayText(d)}, {"reports", n}, {"p50", JsonOrNull<ordered_json>(median)},
                    {"p90", JsonOrNull<ordered_json>(p90)}});
  }
  return days;
}

}  // namespace

ordered_json TrendPageData(const BootHistory& history, const Trend& trend, const TrendPageInput& input,
                           const TrendOptions& options) {
  ordered_json landmarks = ordered_json::array();
  if (!history.days().empty()) {
    for (std::string_view image : kLandmarkImages) {
      const CompareItem item{std::string(image), kFirstStart};
      landmarks.push_back({{"name", std::string(image)}, {"key", item.key}, {"measure", item.measure},
                           {"days", LandmarkDays(history, trend, item)}});
    }
    landmarks.push_back({{"name", kLastStart}, {"key", kBootKey}, {"measure", kLastStart},
                         {"days", LandmarkDays(history, trend, {kBootKey, kLastStart})}});
  }
  ordered_json unreadable = ordered_json::array();
  for (const auto& [file, reason] : input.unreadable) unreadable.push_back({{"file", file}, {"reason", reason}});
  return {{"files", input.files},
          {"unreadable", unreadable},
          {"trend", TrendJson(history, trend, HistoryRows(history, false), false, options)},
          {"landmarks", landmarks},
          {"comparePages", input.comparePages}};
}

}  // namespace psp::tool
