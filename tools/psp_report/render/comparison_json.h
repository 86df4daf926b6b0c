#pragma once
#include <nlohmann/json.hpp>

#include "tools/psp_report/model/fleet_comparison.h"

namespace psp::tool {

// The comparison as one JSON document: what "compare --json" writes and
// what the compare page shows.
nlohmann::ordered_json ComparisonJson(const Comparison& c, const CompareOptions& options);

}  // namespace psp::tool
