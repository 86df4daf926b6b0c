#pragma once
// "tree": the processes by parent, with start time, CPU and command line.
#include <cstddef>
#include <ostream>
#include <string>

#include "report/report_reader.h"

namespace CLI {
class App;
}

namespace psp::tool {

struct TreeOptions {
  size_t width = 0;  // lines are cut to this many columns; 0: not cut
  std::string grep;  // kept: records whose image path or command line holds it (any case), with their ancestors
};

void Tree(const report::Report& report, const TreeOptions& options, std::ostream& out);
// The same rows as one JSON document: {"report", "rows": [{"depth",
// "matched", and the records table's columns}]}.
void TreeJson(const std::string& path, const report::Report& report, const TreeOptions& options, std::ostream& out);

// "tree FILE": the command line of Tree; the code it exits with goes to exitCode.
void AddTreeCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
