#include "tools/psp_report/render/figures_json.h"

#include "tools/psp_report/render/json_value.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {

using nlohmann::ordered_json;

namespace {

std::string FigureText(const KindedText& figure, FigureTexts texts) {
  return texts == FigureTexts::kWithMs && figure.kind != TextKind::kNotAvailable ? figure.text + " ms" : figure.text;
}

}  // namespace

ordered_json QuantilesJson(const Quantiles& q, FigureTexts texts) {
  ordered_json j{{"values", q.count()},
                 {"p50", JsonOrNull<ordered_json>(q.At(0.5))},
                 {"p90", JsonOrNull<ordered_json>(q.At(0.9))},
                 {"approximate", q.approximate()}};
  if (texts != FigureTexts::kWithout) {
    j["p50Text"] = FigureText(QuantileText(q, 0.5), texts);
    j["p90Text"] = FigureText(QuantileText(q, 0.9), texts);
  }
  return j;
}

ordered_json SpreadJson(const BootStatistics::Spread& s, FigureTexts texts) {
  ordered_json j = QuantilesJson(s.values, texts);
  j["max"] = JsonOrNull<ordered_json>(s.max);
  if (texts != FigureTexts::kWithout) j["maxText"] = FigureText(NumberOrNotAvailable(s.max), texts);
  return j;
}

ordered_json ImageSummaryJson(const ImageSummary& s, FigureTexts texts) {
  return {{"imageKey", s.key},
          {"name", s.name},
          {"reports", s.reports},
          {"records", s.records},
          {"failedRecords", s.failed},
          {"recordsWithoutFigures", s.missing},
          {"startTickMs", QuantilesJson(s.startMs, texts)},
          {"cpuTimeMs", QuantilesJson(s.cpuMs, texts)}};
}

}  // namespace psp::tool
