#pragma once
// "json" and "csv": every record with its report's header fields, one line
// per record, for loading many machines' reports into a SQL engine.
#include <ostream>
#include <string>

#include "report/report_reader.h"

namespace CLI {
class App;
}

namespace psp::tool {

// JSON Lines: one object per record. Measures that were not taken are null.
void WriteJsonLines(const std::string& path, const report::Report& report, std::ostream& out);

// CSV: the header line (once, before the first report), then one line per
// record. Measures that were not taken are empty fields.
void WriteCsvHeader(std::ostream& out);
void WriteCsvRows(const std::string& path, const report::Report& report, std::ostream& out);

// "json FILE|DIR..." and "csv FILE|DIR...": the command lines of the two
// exports; the code they exit with goes to exitCode.
void AddJsonCommand(CLI::App& app, int& exitCode);
void AddCsvCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
