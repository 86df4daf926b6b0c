#include "tools/psp_report/render/comparison_json.h"

#include <utility>

#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

using nlohmann::ordered_json;

ordered_json Optional(const std::optional<int64_t>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); }

ordered_json GroupJson(const GroupFacts& g) {
  return {{"files", g.files},
          {"reports", g.reports},
          {"duplicates", g.duplicates},
          {"machines", g.machines},
          {"boots", g.boots},
          {"failedCollections", g.failedCollections},
          {"machinesWithRecords", g.withRecords}};
}

}  // namespace

ordered_json FigureJson(const TestedFigure& f) {
  ordered_json row;
  row["name"] = f.name;
  row["key"] = f.item.key;
  row["measure"] = f.item.measure;
  row["kind"] = f.kind;
  row["test"] = f.test;
  row["unit"] = f.unit;
  row["aCount"] = f.aCount;
  row["bCount"] = f.bCount;
  if (f.kind == kShiftTest) {
    row["statistic"] = f.location.statistic;
    row["exact"] = f.location.exact;
    row["estimate"] = f.location.estimate;
    row["low"] = f.location.low;
    row["high"] = f.location.high;
  } else {
    const ShareShift& s = f.share;
    row["statistic"] = s.aHave;  // Fisher's: A's count, given the margins
    row["estimate"] = s.shift;
    row["low"] = s.interval.low;
    row["high"] = s.interval.high;
    row["aHave"] = s.aHave;
    row["bHave"] = s.bHave;
    row["aShare"] = s.aShare;
    row["aShareLow"] = s.aInterval.low;
    row["aShareHigh"] = s.aInterval.high;
    row["bShare"] = s.bShare;
    row["bShareLow"] = s.bInterval.low;
    row["bShareHigh"] = s.bInterval.high;
    if (f.kind == kTailTest) row["threshold"] = f.threshold;
  }
  if (f.kind != kShareTest) {
    row["aMedian"] = Optional(f.aMedian);
    row["bMedian"] = Optional(f.bMedian);
    row["aP90"] = Optional(f.aP90);
    row["bP90"] = Optional(f.bP90);
  }
  row["p"] = f.p;
  row["pText"] = PValueText(f.p);
  row["adjustedP"] = f.adjustedP;
  row["adjustedPText"] = PValueText(f.adjustedP);
  row["listed"] = f.listed;
  return row;
}

ordered_json ComparisonJson(const Comparison& c, const CompareOptions& options) {
  ordered_json doc;
  doc["a"] = GroupJson(c.a);
  doc["b"] = GroupJson(c.b);
  doc["paired"] = c.paired;
  doc["machinesInBoth"] = c.machinesInBoth;
  doc["minDelta"] = options.minDelta;
  doc["minMachines"] = options.minMachines;
  doc["p90Needs"] = kP90Needs;
  doc["falseDiscoveryRate"] = options.falseDiscoveryRate;
  doc["controlled"] = ControlledText(options);
  doc["listed"] = c.Listed();
  for (const auto& [field, list] : {std::pair{"changes", &c.changes}, {"appeared", &c.appeared},
                                    {"vanished", &c.vanished}, {"shares", &c.shares}, {"figures", &c.figures}}) {
    doc[field] = ordered_json::array();
    for (const TestedFigure& f : *list) doc[field].push_back(FigureJson(f));
  }
  doc["failedCollections"] = c.failedCollections ? FigureJson(*c.failedCollections) : ordered_json(nullptr);
  return doc;
}

}  // namespace psp::tool
