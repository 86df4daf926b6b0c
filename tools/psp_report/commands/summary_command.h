#pragma once
// "summary": per image name across many reports (model/summary.h), as a table.
#include <ostream>

#include "tools/psp_report/model/summary.h"

namespace CLI {
class App;
}

namespace psp::tool {

void PrintSummary(const Summary& summary, const SummaryOptions& options, std::ostream& out);
// The same as one JSON document, its fields named as the exports' columns
// whose values they sum up (imageKey, startTickMs, cpuTimeMs).
void PrintSummaryJson(const Summary& summary, const SummaryOptions& options, std::ostream& out);

// "summary FILE|DIR...": the command line of Summary; the code it exits with
// goes to exitCode.
void AddSummaryCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
