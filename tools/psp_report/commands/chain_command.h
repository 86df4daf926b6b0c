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

namespace CLI {
class App;
}

namespace psp::tool {

// The record a chain is asked for. query "" is the process that started
// last; all digits a process id; anything else an image name (any case).
// Of several records that fit (a reused id, an image run many times), the
// one that started last.
struct ChainTarget {
  std::optional<size_t> record;
  size_t matches = 0;  // records that fit the query
};
ChainTarget FindChainTarget(const report::Report& report, std::string_view query);

// Record indexes from the root of target's tree down to target, parents
// found as the tree finds them (safe against reused ids).
std::vector<size_t> LaunchChain(const report::Report& report, size_t target);

struct ChainOptions {
  std::string query;
  size_t width = 0;  // lines are cut to this many columns; 0: not cut
};

// Returns false, with a line on errors, when no record fits the query.
bool Chain(const report::Report& report, const ChainOptions& options, std::ostream& out, std::ostream& errors);

// "chain FILE [PID|IMAGE]": the command line of Chain; the code it exits with goes to exitCode.
void AddChainCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
