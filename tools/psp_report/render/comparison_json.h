#pragma once
#include <nlohmann/json.hpp>

#include "tools/psp_report/model/fleet_comparison.h"

namespace psp::tool {

// One figure tested: what it is, its test's statistic, estimate, 95%
// interval, p and adjusted p (each also as the text people read), and
// whether it is listed.
nlohmann::ordered_json FigureJson(const TestedFigure& f);

// The comparison as one JSON document: what "compare --json" writes and
// what the compare page shows. Every figure tested is in "figures"; the
// listed ones also under "changes" (shifts and tails), "appeared",
// "vanished" and "shares".
nlohmann::ordered_json ComparisonJson(const Comparison& c, const CompareOptions& options);

}  // namespace psp::tool
