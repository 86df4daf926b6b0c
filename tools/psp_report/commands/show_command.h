#pragma once
// "show": a report's header and its records as a table.
#include <cstddef>
#include <ostream>
#include <string>

#include "report/report_reader.h"

namespace CLI {
class App;
}

namespace psp::tool {

enum class SortKey { kStart, kCpu, kRead, kWrite };

struct ShowOptions {
  SortKey sort = SortKey::kStart;
  size_t top = 0;       // 0: every record
  std::string grep;     // kept: records whose image path or command line holds it (any case)
  size_t width = 0;     // lines are cut to this many columns; 0: not cut
};

void Show(const report::Report& report, const ShowOptions& options, std::ostream& out);

// "show FILE": the command line of Show; the code it exits with goes to exitCode.
void AddShowCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
