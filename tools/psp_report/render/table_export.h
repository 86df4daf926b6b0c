#pragma once
// The rows of "json" and "csv" as text (see export_tables.h for the columns),
// and the CREATE TABLE statements of "schema".
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/render/export_tables.h"

namespace psp::tool {

// kSpreadsheetCsv: CSV whose text cells that a spreadsheet would take for a
// formula (beginning with =, +, -, @, a tab or a carriage return) begin with
// an apostrophe, which spreadsheets show as text and do not display; SQL
// engines load kCsv, which holds every text as stored.
enum class ExportFormat { kJson, kCsv, kSpreadsheetCsv };

// Writes the rows of each report added, one line per row: JSON Lines (null
// for absent values), or CSV with its header line first (an empty field for
// absent values, "" for an empty text). Output is gathered and written in
// large pieces; Finish (or destruction) writes the rest.
class TableExport {
 public:
  // header: the CSV's line of column names first (JSON Lines have none).
  TableExport(ExportTable table, ExportFormat format, std::ostream& out, bool header = true);
  // Rows kept, without a header, until taken (Rows, ClearRows): for a part
  // of the reports whose rows wait for their turn.
  TableExport(ExportTable table, ExportFormat format);
  ~TableExport();
  TableExport(const TableExport&) = delete;
  TableExport& operator=(const TableExport&) = delete;

  void Add(const std::string& path, const report::Report& report);
  void Finish();
  std::string_view Rows() const;
  void ClearRows();

 private:
  TableExport(ExportTable table, ExportFormat format, std::ostream* out, bool header);
  void AddRecords(const ReportFacts& facts, const BootModel& model);
  // At least this many bytes more to write into; Written(end) takes them up
  // to end.
  char* Room(size_t bytes);
  void Written(char* end);
  // The most a row of these columns can take.
  template <typename Columns>
  size_t RoomFor(const Columns& columns);
  void Flush(size_t atLeast);

  ExportTable table_;
  ExportFormat format_;
  std::ostream* out_;  // none: rows kept
  std::string buffer_;  // its first used_ bytes are rows not yet written
  size_t used_ = 0;
  std::string head_;  // the columns every record of the current report repeats
  std::vector<std::string> jsonKeys_;  // '{"file":', ',"machineId":', ... in column order
  size_t keyBytes_ = 0;                // all of them together
  size_t recordKeys_ = 0;              // where the record's own columns start among them
  ImageNameCache names_;
};

// CREATE TABLE statements, one per table, with the columns' types.
enum class SqlDialect { kDuckDb, kClickHouse };
std::string SchemaSql(SqlDialect dialect = SqlDialect::kDuckDb);

}  // namespace psp::tool
