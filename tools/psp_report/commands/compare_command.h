#pragma once
// "compare A B": the command line and text of CompareFleets (model/fleet_comparison.h).
#include <ostream>

#include "tools/psp_report/model/fleet_comparison.h"

namespace CLI {
class App;
}

namespace psp::tool {

void PrintComparison(const Comparison& c, const CompareOptions& options, std::ostream& out);

// "compare A B": the code it exits with goes to exitCode.
// The options that choose what is listed, shared by "compare" and the compare page.
void AddCompareOptions(CLI::App& command, CompareOptions& options);

void AddCompareCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
