#pragma once
// "json", "csv" and "schema": the reports and their records as tables for
// SQL engines (see export_tables.h for the columns).
#include <ostream>
#include <string>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/render/table_export.h"

namespace CLI {
class App;
}

namespace psp::tool {

// "json FILE|DIR..." and "csv FILE|DIR...": the command lines of the two
// exports; the code they exit with goes to exitCode.
void AddJsonCommand(CLI::App& app, int& exitCode);
void AddCsvCommand(CLI::App& app, int& exitCode);
// "schema": SchemaSql.
void AddSchemaCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
