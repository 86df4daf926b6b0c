#pragma once
// "chain": the launches that led to one process, from the root down, each
// with its start and the gap to its parent's start: where the time went.
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/chain_target.h"

namespace CLI {
class App;
}

namespace psp::tool {

struct ChainOptions {
  std::string query;
  size_t width = 0;  // lines are cut to this many columns; 0: not cut
};

// Returns false, with a line on errors, when no record fits the query.
bool Chain(const report::Report& report, const ChainOptions& options, std::ostream& out, std::ostream& errors);

// The same as one JSON document: {"report", "query", "matches", "steps":
// [{"depth", "gapMs", and the records table's columns}]}.
bool ChainJson(const std::string& path, const report::Report& report, const std::string& query, std::ostream& out,
               std::ostream& errors);

// "chain FILE [PID|IMAGE]": the command line of Chain; the code it exits with goes to exitCode.
void AddChainCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
