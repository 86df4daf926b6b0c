#include "tools/psp_report/render/compare_page.h"

#include <algorithm>

#include "tools/psp_report/render/comparison_json.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

using nlohmann::ordered_json;

ordered_json GroupJson(const CompareGroup& g) {
  ordered_json unreadable = ordered_json::array();
  for (const auto& [file, reason] : g.unreadable) unreadable.push_back({{"file", file}, {"reason", reason}});
  return {{"name", PrintableFromBytes(g.name)}, {"files", g.files}, {"unreadable", unreadable}};
}

// The machines' values of a figure in one group, in order: what its histogram counts.
ordered_json ValuesOf(const FleetFigures::Machines& m, const CompareItem& item) {
  const auto it = m.values.find(item);
  if (it == m.values.end()) return ordered_json::array();
  std::vector<int64_t> sorted;
  for (const auto& [machine, value] : it->second) sorted.push_back(value);
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

}  // namespace

ordered_json ComparePageData(const CompareGroup& a, const CompareGroup& b, const Comparison& c,
                             const CompareOptions& options) {
  // A figure's shift and tail rest on the same values: each is sent once.
  const FleetFigures::Machines ma = a.figures.ByMachine(), mb = b.figures.ByMachine();
  ordered_json values = ordered_json::array();
  std::vector<CompareItem> sent;
  std::vector<size_t> valuesOf;
  for (const TestedFigure& f : c.changes) {
    const auto at = std::find(sent.begin(), sent.end(), f.item);
    if (at != sent.end()) {
      valuesOf.push_back(static_cast<size_t>(at - sent.begin()));
      continue;
    }
    valuesOf.push_back(sent.size());
    sent.push_back(f.item);
    values.push_back({{"a", ValuesOf(ma, f.item)}, {"b", ValuesOf(mb, f.item)}});
  }
  return {{"a", GroupJson(a)},
          {"b", GroupJson(b)},
          {"comparison", ComparisonJson(c, options)},
          {"valuesOf", valuesOf},
          {"values", values}};
}

}  // namespace psp::tool
