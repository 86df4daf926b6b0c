#pragma once
// "tree": the processes by parent, with start time and CPU.
#include <cstddef>
#include <ostream>

#include "report/report_reader.h"

namespace CLI {
class App;
}

namespace psp::tool {

// width: lines are cut to this many columns; 0: not cut.
void Tree(const report::Report& report, size_t width, std::ostream& out);

// "tree FILE": the command line of Tree; the code it exits with goes to exitCode.
void AddTreeCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
