#pragma once
// "show": a report's header and its records as a table.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/shown_records.h"

namespace CLI {
class App;
}

namespace psp::tool {

struct ShowOptions : RecordSelection {
  size_t width = 0;     // lines are cut to this many columns; 0: not cut
};

void Show(const report::Report& report, const ShowOptions& options, std::ostream& out);
// The same records as one JSON document: {"report": the reports table's row,
// "records": rows of the records table}.
void ShowJson(const std::string& path, const report::Report& report, const ShowOptions& options, std::ostream& out);

// "show FILE": the command line of Show; the code it exits with goes to exitCode.
void AddShowCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
