#pragma once
// The data of the page of two fleets: what "compare --json" writes, with the
// values each finding rests on (one per machine in each group), so the page
// draws both distributions and never works a figure out itself.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tools/psp_report/model/fleet_comparison.h"

namespace psp::tool {

// One group as given on the command line, and its files that could not be read.
struct CompareGroup {
  std::string name;
  FleetFigures figures;
  uint64_t files = 0;
  std::vector<std::pair<std::string, std::string>> unreadable;  // file, reason
};

nlohmann::ordered_json ComparePageData(const CompareGroup& a, const CompareGroup& b, const Comparison& c,
                                       const CompareOptions& options);

}  // namespace psp::tool
