#include "tools/psp_report/render/figures_json.h"

#include "tools/psp_report/render/json_value.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {

using nlohmann::ordered_json;

ordered_json QuantilesJson(const Quantiles& q, FigureTexts texts) {
  ordered_json j{{"values", q.count()},
                 {"p50", JsonOrNull<ordered_json>(q.At(0.5))},
                 {"p90", JsonOrNull<ordered_json>(q.At(0.9))},
                 {"approximate", q.approximate()}};
  if (texts == FigureTexts::kWith) {
    j["p50Text"] = QuantileText(q, 0.5).text;
    j["p90Text"] = QuantileText(q, 0.9).text;
  }
  return j;
}

ordered_json SpreadJson(const BootStatistics::Spread& s, FigureTexts texts) {
  ordered_json j = QuantilesJson(s.values, texts);
  j["max"] = JsonOrNull<ordered_json>(s.max);
  if (texts == FigureTexts::kWith) j["maxText"] = NumberText(s.max);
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
