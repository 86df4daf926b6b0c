#include "tools/psp_report/commands/export_command.h"

#include <array>
#include <charconv>
#include <iostream>
#include <memory>
#include <optional>
#include <mutex>
#include <sstream>
#include <string_view>

#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/parallel_reports.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

namespace {

// A report damaged or cut short after its header still has a row in the
// reports table, with what was read before the fault (recordsRead); its
// error line went out already, and the records table leaves it out.
void AddWhatWasRead(ExportTable table, TableExport& rows, const std::string& path) {
  if (table != ExportTable::kReports) return;
  std::ostringstream errorLine;
  int code = kExitOk;
  if (const auto report = LoadReportUpToFault(path, errorLine, code)) rows.Add(path, *report);
}

struct ExportCommandOptions {
  std::vector<std::string> files;
  ExportTable table = ExportTable::kRecords;
  bool spreadsheet = false;
};

void AddExportCommand(CLI::App& app, int& exitCode, ExportFormat format) {
  auto options = std::make_shared<ExportCommandOptions>();
  const bool json = format == ExportFormat::kJson;
  auto* command = app.add_subcommand(json ? "json" : "csv",
                                     json ? "Records or reports as JSON Lines, null for what is absent"
                                          : "Records or reports as CSV, an empty field for what is absent");
  command->add_option("FILE", options->files, "Report files or folders of them")->required();
  command->add_option("--table", options->table,
                      "records: one row per record (the default); reports: one row per file, whatever it holds")
      ->transform(OneOf<ExportTable>({{"records", ExportTable::kRecords}, {"reports", ExportTable::kReports}}));
  if (!json)
    command->add_flag("--spreadsheet", options->spreadsheet,
                      "For opening in a spreadsheet: a text that would be a formula (=, +, -, @, tab, CR first) "
                      "gets an apostrophe before it; SQL engines load the CSV without this");
  command->callback([options, &exitCode, format] {
    const ExportFormat chosen = options->spreadsheet ? ExportFormat::kSpreadsheetCsv : format;
    const std::vector<std::string> paths = ExpandInputs(options->files, std::cerr);
    if (WorkersFor(BlockCount(paths)) == 1) {
      // One core: one exporter, its rows straight out, its memory reused.
      TableExport exporter(options->table, chosen, std::cout);
      exitCode = ForEachReport(
          paths, std::cerr, [&](const std::string& path, const report::Report& r) { exporter.Add(path, r); },
          [&](const std::string& path, const report::ReadError&) { AddWhatWasRead(options->table, exporter, path); });
      return;
    }
    {
      // The header alone; each block of reports then gathers its rows apart.
      TableExport header(options->table, chosen, std::cout);
    }
    // Each block's rows wait in memory for their turn. Exporters whose rows
    // went out go back to be used again, their memory with them.
    std::mutex spareMutex;
    std::vector<std::unique_ptr<TableExport>> spare;
    exitCode = ForEachReportInOrder<std::unique_ptr<TableExport>>(
        paths, std::cerr,
        [&] {
          std::lock_guard lock(spareMutex);
          if (spare.empty()) return std::make_unique<TableExport>(options->table, chosen);
          auto part = std::move(spare.back());
          spare.pop_back();
          return part;
        },
        [](std::unique_ptr<TableExport>& part, const std::string& path, const report::Report& r) {
          part->Add(path, r);
        },
        [&](std::unique_ptr<TableExport>& part) {
          const std::string_view rows = part->Rows();
          std::cout.write(rows.data(), static_cast<std::streamsize>(rows.size()));
          part->ClearRows();
          std::lock_guard lock(spareMutex);
          spare.push_back(std::move(part));
        },
        [&](std::unique_ptr<TableExport>& part, const std::string& path, const report::ReadError&) {
          AddWhatWasRead(options->table, *part, path);
        });
  });
}

}  // namespace

void AddJsonCommand(CLI::App& app, int& exitCode) { AddExportCommand(app, exitCode, ExportFormat::kJson); }
void AddCsvCommand(CLI::App& app, int& exitCode) { AddExportCommand(app, exitCode, ExportFormat::kCsv); }

void AddSchemaCommand(CLI::App& app, int&) {
  auto* command = app.add_subcommand("schema", "CREATE TABLE statements (DuckDB) for what json and csv write");
  auto clickHouse = std::make_shared<bool>(false);
  command->add_flag("--clickhouse", *clickHouse, "In ClickHouse's types (Nullable(Int64), ..., DateTime64(3, 'UTC'))");
  command->callback([clickHouse] { std::cout << SchemaSql(*clickHouse ? SqlDialect::kClickHouse : SqlDialect::kDuckDb); });
}

}  // namespace psp::tool
