#pragma once
// "compare A B": the command line and text of CompareFleets (model/fleet_comparison.h).
#include <ostream>

#include "tools/psp_report/model/fleet_comparison.h"
#include "tools/psp_report/render/compare_page.h"

namespace CLI {
class App;
}

namespace psp::tool {

void PrintComparison(const Comparison& c, const CompareGroup& a, const CompareGroup& b, const CompareOptions& options,
                     std::ostream& out);

// The options that choose what is tested and listed, shared by "compare" and the compare page.
void AddCompareOptions(CLI::App& command, CompareOptions& options);

// Reads a group as "compare" takes it, on every core, its unreadable files
// kept in file order. Returns as ForEachReport does.
int ReadCompareGroup(CompareGroup& group);

// A group without a readable report (empty, or every file unreadable)
// leaves nothing to compare: a line on errors for each such group, and false.
bool BothGroupsReadable(const CompareGroup& a, const CompareGroup& b, std::ostream& errors);

// "compare A B": the code it exits with goes to exitCode.
void AddCompareCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
