#include "tools/psp_report/render/compare_page.h"

#include <algorithm>

#include "tools/psp_report/render/comparison_json.h"
#include "tools/psp_report/render/histogram_json.h"
#include "tools/psp_report/text/utf8_text.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

using nlohmann::ordered_json;

ordered_json GroupJson(const CompareGroup& g) {
  ordered_json unreadable = ordered_json::array();
  for (const auto& [file, reason] : g.unreadable) unreadable.push_back({{"file", file}, {"reason", reason}});
  return {{"name", PrintableFromBytes(g.name)},
          {"files", g.files},
          {"reports", g.figures.reports()},
          {"unreadable", unreadable},
          {"filesText", std::to_string(g.figures.reports()) + " of " + Counted(g.files, "file", "files") + " shown"},
          {"unreadableText", std::to_string(g.unreadable.size()) + " could not be read"}};
}

// The values of a figure in one group: what its histogram counts.
std::vector<int64_t> ValuesOf(const FleetFigures& f, const CompareItem& item) {
  const auto it = f.values().find(item);
  return it == f.values().end() ? std::vector<int64_t>() : it->second;
}

std::string WithUnit(const std::string& text, const std::string& unit) {
  return unit.empty() ? text : text + " " + unit;
}

// A finding's texts as the terminal writes them: "+1924 ms [+1733, +2105]".
void AddTexts(ordered_json& row, const QuantileFinding& f) {
  const std::string what = f.statistic == "median" ? "median" : "90th percentile";
  row["shiftText"] = WithUnit(SignedText(f.estimate.shift), f.unit) + " " +
                     IntervalText(SignedText(f.estimate.low), SignedText(f.estimate.high));
  row["titleText"] = f.name + " " + f.item.measure + ", " + f.statistic;
  row["aMarkText"] = "A's " + what + " " + WithUnit(std::to_string(f.estimate.a), f.unit);
  row["bMarkText"] = "B's " + what + " " + WithUnit(std::to_string(f.estimate.b), f.unit);
  row["detailText"] = "A " + WithUnit(std::to_string(f.estimate.a), f.unit) + " · B " +
                      WithUnit(std::to_string(f.estimate.b), f.unit) + " · reports with it: A " +
                      std::to_string(f.aReports) + ", B " + std::to_string(f.bReports) + " · p " +
                      PValueText(f.estimate.p);
}

void AddTexts(ordered_json& row, const ShareFinding& s) {
  const ShareShift& e = s.estimate;
  row["aShareText"] = ShareText(e.aShare) + " " + IntervalText(ShareText(e.aInterval.low), ShareText(e.aInterval.high));
  row["bShareText"] = ShareText(e.bShare) + " " + IntervalText(ShareText(e.bInterval.low), ShareText(e.bInterval.high));
  row["shiftText"] =
      SignedShareText(e.shift) + " " + IntervalText(SignedShareText(e.interval.low), SignedShareText(e.interval.high));
}

}  // namespace

ordered_json ComparePageData(const CompareGroup& a, const CompareGroup& b, const Comparison& c,
                             const CompareOptions& options) {
  // Both quantiles of a figure rest on the same values: each histogram is sent once.
  ordered_json histograms = ordered_json::array();
  std::vector<CompareItem> sent;
  std::vector<size_t> valuesOf;
  for (const QuantileFinding& f : c.changes) {
    const auto at = std::find(sent.begin(), sent.end(), f.item);
    if (at != sent.end()) {
      valuesOf.push_back(static_cast<size_t>(at - sent.begin()));
      continue;
    }
    valuesOf.push_back(sent.size());
    sent.push_back(f.item);
    histograms.push_back(HistogramJson({{"A", ValuesOf(a.figures, f.item)}, {"B", ValuesOf(b.figures, f.item)}}, f.unit));
  }
  ordered_json comparison = ComparisonJson(c, options);
  for (size_t k = 0; k < c.changes.size(); ++k) AddTexts(comparison["changes"][k], c.changes[k]);
  for (const auto& [field, list] : {std::pair{"shares", &c.shares}, {"appeared", &c.appeared}, {"vanished", &c.vanished}})
    for (size_t k = 0; k < list->size(); ++k) AddTexts(comparison[field][k], (*list)[k]);
  // What the page says of the whole, word for word.
  const ordered_json texts{
      {"title", "Comparison of " + PrintableFromBytes(a.name) + " and " + PrintableFromBytes(b.name)},
      {"compared",
       {std::to_string(c.quantilesTested) + " medians and 90th percentiles, of the figures found in at least " +
            Counted(options.minReports, "report", "reports") +
            " of each group: per image its first start (the earliest in a report) and its CPU total (all its "
            "processes in a report); per boot its last start, its records and its failed records",
        std::to_string(c.sharesTested) + " images' shares of reports (how many reports have the image)",
        "intervals: 95%, bootstrap over reports, " + std::to_string(options.resamples) + " resamples, seed " +
            std::to_string(options.seed) + "; listed shifts at least " + std::to_string(options.minDelta)}},
      {"findings", std::to_string(c.changes.size()) + " medians and 90th percentiles that moved"},
      {"appeared", "Appeared (in B's reports only): " + std::to_string(c.appeared.size())},
      {"vanished", "Vanished (in A's reports only): " + std::to_string(c.vanished.size())},
      {"shares", "In a share of reports that moved: " + std::to_string(c.shares.size())},
  };
  return {{"a", GroupJson(a)},
          {"b", GroupJson(b)},
          {"comparison", std::move(comparison)},
          {"texts", texts},
          {"notAvailable", kNotAvailable},
          {"histogramOf", valuesOf},
          {"histograms", std::move(histograms)}};
}

}  // namespace psp::tool
