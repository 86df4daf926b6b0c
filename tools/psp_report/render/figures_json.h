#pragma once
// Figures over many reports as JSON, in one shape for every output that has
// them ("summary --json", "boot --json", the fleet's page): quantiles as
// {"values", "p50", "p90", "approximate"}, a landmark's spread with its
// "max", an image's summary under the exports' column names. For a page,
// each figure's text for people comes beside it ("p50Text", ...).
#include <nlohmann/json.hpp>

#include "tools/psp_report/model/boot_statistics.h"
#include "tools/psp_report/model/quantiles.h"
#include "tools/psp_report/model/summary.h"

namespace psp::tool {

// Without texts (--json), with them ("~1234"), or with them in ms ("~1234 ms").
enum class FigureTexts { kWithout, kWith, kWithMs };

nlohmann::ordered_json QuantilesJson(const Quantiles& q, FigureTexts texts = FigureTexts::kWithout);
nlohmann::ordered_json SpreadJson(const BootStatistics::Spread& s, FigureTexts texts = FigureTexts::kWithout);
nlohmann::ordered_json ImageSummaryJson(const ImageSummary& s, FigureTexts texts = FigureTexts::kWithout);

}  // namespace psp::tool
