#include "tools/psp_report/render/trend_page.h"

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/compare_statistics.h"
#include "tools/psp_report/render/trend_json.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

using nlohmann::ordered_json;

// One landmark day by day: reports with it, median, 90th percentile, as
// the rows of trend count them. landmark: an index into kLandmarkImages, or
// their number for the last start.
ordered_json LandmarkDays(const BootHistory& history, const Trend& trend, size_t landmark) {
  ordered_json days = ordered_json::array();
  for (int32_t d = trend.firstDay; d <= trend.lastDay; ++d) {
    const auto day = history.days().find(d);
    std::vector<int64_t> values;
    if (day != history.days().end())
      values = landmark < kLandmarkImages.size() ? day->second.landmarks[landmark] : day->second.settled;
    ordered_json median = nullptr, p90 = nullptr;
    if (!values.empty()) median = NearestRank(values, 0.5), p90 = NearestRank(values, 0.9);
    days.push_back({{"day", DayText(d)}, {"reports", values.size()}, {"p50", median}, {"p90", p90}});
  }
  return days;
}

}  // namespace

ordered_json TrendPageData(const BootHistory& history, const Trend& trend, const TrendPageInput& input,
                           const TrendOptions& options) {
  ordered_json landmarks = ordered_json::array();
  if (!history.days().empty()) {
    for (size_t k = 0; k < kLandmarkImages.size(); ++k)
      landmarks.push_back({{"name", std::string(kLandmarkImages[k])}, {"key", std::string(kLandmarkImages[k])},
                           {"measure", kFirstStart}, {"days", LandmarkDays(history, trend, k)}});
    landmarks.push_back({{"name", kLastStart}, {"key", kBootKey}, {"measure", kLastStart},
                         {"days", LandmarkDays(history, trend, kLandmarkImages.size())}});
  }
  ordered_json unreadable = ordered_json::array();
  for (const auto& [file, reason] : input.unreadable) unreadable.push_back({{"file", file}, {"reason", reason}});
  return {{"files", input.files},
          {"unreadable", unreadable},
          {"trend", TrendJson(history, trend, HistoryRows(history, false), false, options)},
          {"landmarks", landmarks},
          {"comparePages", input.comparePages},
          {"notAvailable", kNotAvailable}};
}

}  // namespace psp::tool
