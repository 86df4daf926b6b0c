#include "tools/psp_report/render/compare_page.h"

#include <algorithm>

#include "tools/psp_report/render/comparison_json.h"
#include "tools/psp_report/render/histogram_json.h"
#include "tools/psp_report/render/json_value.h"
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
          {"unreadable", unreadable},
          {"unreadableText", std::to_string(g.unreadable.size()) + " could not be read"}};
}

// The machines' values of a figure in one group: what its histogram counts.
std::vector<int64_t> ValuesOf(const FleetFigures::Machines& m, const CompareItem& item) {
  const auto it = m.values.find(item);
  std::vector<int64_t> values;
  if (it == m.values.end()) return values;
  for (const auto& [machine, value] : it->second) values.push_back(value);
  return values;
}

std::string WithUnit(const std::string& text, const std::string& unit) {
  return unit.empty() ? text : text + " " + unit;
}

std::string Quantile(const std::optional<int64_t>& v, const std::string& unit) {
  return v ? WithUnit(std::to_string(*v), unit) : std::string(kNotAvailable);
}

std::string ShareWithInterval(double share, double low, double high) {
  return ShareText(share) + " " + IntervalText(ShareText(low), ShareText(high));
}

// A tested figure's texts as the terminal writes them: "+1924 ms [+1733,
// +2105]", "+12.5% [+3.1%, +20.0%] above 15000 ms", ...
void AddTexts(ordered_json& row, const TestedFigure& f) {
  const bool shift = f.kind == kShiftTest;
  const ShareShift& s = f.share;
  const std::string estimate = shift ? WithUnit(SignedText(f.location.estimate), f.unit) : SignedShareText(s.shift);
  const std::string interval = shift ? IntervalText(SignedText(f.location.low), SignedText(f.location.high))
                                     : IntervalText(SignedShareText(s.interval.low), SignedShareText(s.interval.high));
  row["figureText"] = f.name + (f.item.measure.empty() ? "" : " " + f.item.measure);
  row["titleText"] = f.name + " " + f.item.measure + ", " + f.kind;
  row["kindText"] = f.kind + " (" + f.test + ")";
  row["estimateText"] = estimate;
  row["lowText"] = interval;
  row["movedText"] = estimate + " " + interval + (f.kind == kTailTest ? " above " + WithUnit(std::to_string(f.threshold), f.unit) : "");
  row["listedText"] = f.listed ? "listed" : "";
  const std::string p = "p " + PValueText(f.p) + " · adj. p " + PValueText(f.adjustedP);
  if (f.kind == kShiftTest) {
    row["aMarkText"] = "A's median " + Quantile(f.aMedian, f.unit);
    row["bMarkText"] = "B's median " + Quantile(f.bMedian, f.unit);
    row["detailText"] = "A median " + Quantile(f.aMedian, f.unit) + " · B median " + Quantile(f.bMedian, f.unit) +
                        " · machines: A " + std::to_string(f.aCount) + ", B " + std::to_string(f.bCount) + " · " + p;
  } else if (f.kind == kTailTest) {
    row["aMarkText"] = row["bMarkText"] = "pooled 90th percentile " + WithUnit(std::to_string(f.threshold), f.unit);
    row["detailText"] = "above: A " + ShareText(s.aShare) + ", B " + ShareText(s.bShare) + " · p90: A " +
                        Quantile(f.aP90, f.unit) + ", B " + Quantile(f.bP90, f.unit) + " · machines: A " +
                        std::to_string(f.aCount) + ", B " + std::to_string(f.bCount) + " · " + p;
  } else {
    row["aShareText"] = ShareWithInterval(s.aShare, s.aInterval.low, s.aInterval.high);
    row["bShareText"] = ShareWithInterval(s.bShare, s.bInterval.low, s.bInterval.high);
    row["detailText"] = "A " + std::to_string(s.aHave) + " of " + std::to_string(f.aCount) + " boots (" +
                        ShareText(s.aShare) + "), B " + std::to_string(s.bHave) + " of " + std::to_string(f.bCount) +
                        " (" + ShareText(s.bShare) + "); shift " + estimate + " " + interval + ", " + p + ": " +
                        (f.listed ? "listed" : "not listed");
  }
}

std::string GroupText(const GroupFacts& f) {
  return Counted(f.files, "file", "files") + ", " + Counted(f.reports, "readable report", "readable reports") + " (" +
         std::to_string(f.duplicates) + " duplicate boots dropped), " +
         Counted(f.machines, "distinct machine", "distinct machines") + ", " +
         Counted(f.failedCollections, "failed collection", "failed collections");
}

}  // namespace

ordered_json ComparePageData(const CompareGroup& a, const CompareGroup& b, const Comparison& c,
                             const CompareOptions& options) {
  // A figure's shift and tail rest on the same values: each histogram is sent once.
  const FleetFigures::Machines ma = a.figures.ByMachine(), mb = b.figures.ByMachine();
  ordered_json histograms = ordered_json::array();
  std::vector<CompareItem> sent;
  std::vector<size_t> histogramOf;
  for (const TestedFigure& f : c.changes) {
    const auto at = std::find(sent.begin(), sent.end(), f.item);
    if (at != sent.end()) {
      histogramOf.push_back(static_cast<size_t>(at - sent.begin()));
      continue;
    }
    histogramOf.push_back(sent.size());
    sent.push_back(f.item);
    histograms.push_back(
        HistogramJson({{"A", ValuesOf(ma, f.item)}, {"B", ValuesOf(mb, f.item)}}, f.unit, "machine", "machines"));
  }
  ordered_json comparison = ComparisonJson(c, options);
  for (const auto& [field, list] : {std::pair{"changes", &c.changes}, {"appeared", &c.appeared},
                                    {"vanished", &c.vanished}, {"shares", &c.shares}, {"figures", &c.figures}})
    for (size_t k = 0; k < list->size(); ++k) AddTexts(comparison[field][k], (*list)[k]);
  if (c.failedCollections) AddTexts(comparison["failedCollections"], *c.failedCollections);

  size_t shifts = 0, shares = 0;
  for (const TestedFigure& f : c.figures) {
    if (f.kind == kShiftTest) ++shifts;
    if (f.kind == kShareTest) ++shares;
  }
  // What the page says of the whole, word for word.
  const ordered_json texts{
      {"title", "Comparison of " + PrintableFromBytes(a.name) + " and " + PrintableFromBytes(b.name)},
      {"a", GroupText(c.a)},
      {"b", GroupText(c.b)},
      {"pairing", c.paired ? "Paired: " + Counted(c.machinesInBoth, "machine", "machines") +
                                 " in both groups, each compared with itself (signed-rank)."
                           : "Unpaired: " + Counted(c.machinesInBoth, "machine", "machines") + " in both groups."},
      {"compared",
       {"The machine is the unit: one value per machine and figure (the median of its boots); a boot that came "
        "twice counts once.",
        Counted(shifts, "figure", "figures") + " found on at least " + Counted(options.minMachines, "machine", "machines") +
            " of each group, each its shift (Hodges-Lehmann, rank-sum test; signed-rank when paired) and its tail "
            "(the share of machines above the pooled 90th percentile, Fisher's exact test): per image its first "
            "start and its CPU total, per boot its last start, its records and its failed records",
        Counted(shares, "share", "shares") +
            ": images' of the machines with records, failed collections' of the boots (Fisher's exact test)",
        "intervals: 95%; 90th percentiles only with " + Counted(kP90Needs, "machine", "machines") +
            " in each group" +
            (options.minDelta > 0 ? "; listed shifts and tails at least " + std::to_string(options.minDelta) : "")}},
      {"findings", Counted(c.changes.size(), "shift or tail", "shifts and tails") + " listed"},
      {"appeared", "Appeared (on B's machines only): " + std::to_string(c.appeared.size())},
      {"vanished", "Vanished (on A's machines only): " + std::to_string(c.vanished.size())},
      {"shares", "On a share of machines that moved: " + std::to_string(c.shares.size())},
      {"tested", "Every figure tested: " + std::to_string(c.figures.size())},
  };
  return {{"a", GroupJson(a)},
          {"b", GroupJson(b)},
          {"comparison", std::move(comparison)},
          {"texts", texts},
          {"notAvailable", kNotAvailable},
          {"counterNouns", CounterNounsJson<ordered_json>()},
          {"histogramOf", histogramOf},
          {"histograms", std::move(histograms)}};
}

}  // namespace psp::tool
