#include "tools/psp_report/render/comparison_json.h"

#include <utility>

namespace psp::tool {

namespace {

nlohmann::ordered_json ShareJson(const ShareFinding& s) {
  const ShareShift& e = s.estimate;
  return {{"name", s.name},          {"key", s.key},
          {"aReports", e.aHave},     {"bReports", e.bHave},
          {"aShare", e.aShare},      {"aShareLow", e.aInterval.low},
          {"aShareHigh", e.aInterval.high},
          {"bShare", e.bShare},      {"bShareLow", e.bInterval.low},
          {"bShareHigh", e.bInterval.high},
          {"shift", e.shift},        {"low", e.interval.low},
          {"high", e.interval.high}, {"p", e.p}};
}

}  // namespace

nlohmann::ordered_json ComparisonJson(const Comparison& c, const CompareOptions& options) {
  nlohmann::ordered_json doc;
  doc["aReports"] = c.aReports;
  doc["bReports"] = c.bReports;
  doc["quantilesTested"] = c.quantilesTested;
  doc["sharesTested"] = c.sharesTested;
  doc["resamples"] = options.resamples;
  doc["seed"] = options.seed;
  doc["minDelta"] = options.minDelta;
  doc["minReports"] = options.minReports;
  doc["falseDiscoveryRate"] = options.falseDiscoveryRate;
  doc["largestP"] = c.largestP;
  doc["controlled"] = ControlledText(options);
  doc["changes"] = nlohmann::ordered_json::array();
  for (const QuantileFinding& r : c.changes) {
    nlohmann::ordered_json row;
    row["name"] = r.name;
    row["key"] = r.item.key;
    row["measure"] = r.item.measure;
    row["statistic"] = r.statistic;
    row["unit"] = r.unit;
    row["a"] = r.estimate.a;
    row["b"] = r.estimate.b;
    row["shift"] = r.estimate.shift;
    row["low"] = r.estimate.low;
    row["high"] = r.estimate.high;
    row["p"] = r.estimate.p;
    row["aReports"] = r.aReports;
    row["bReports"] = r.bReports;
    doc["changes"].push_back(std::move(row));
  }
  for (const auto& [field, list] : {std::pair{"shares", &c.shares}, {"appeared", &c.appeared}, {"vanished", &c.vanished}}) {
    doc[field] = nlohmann::ordered_json::array();
    for (const ShareFinding& s : *list) doc[field].push_back(ShareJson(s));
  }
  return doc;
}

}  // namespace psp::tool
