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
// last, the collector left out; all digits a process id; anything else an
// image name (any case, ".exe" may be left off).
// Of several records that fit (a reused id, an image run many times), the
// one that started last.
struct ChainTarget {
  std::optional<size_t> record;
  size_t matches = 0;  // records that fit the query
  bool byProcessId = false;  // the query is a process id
};
ChainTarget FindChainTarget(const report::Report& report, std::string_view query);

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
