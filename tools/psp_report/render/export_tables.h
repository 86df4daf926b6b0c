#pragma once
// The two tables "json", "csv" and "schema" write for SQL engines, column by
// column: "reports", one row per report file whatever it holds, and
// "records", one row per record, which joins it on file. Each table is one
// function template over a column writer, so the formats and the CREATE
// TABLE statements share one list of names, types and values.
//
// The landmark columns are those of boot_landmarks.h: each start-up
// program's first start and the last start of any process, in ms from boot.
//
// A column writer has, for each column type, a call taking the column's name
// and its value, empty for null (a value that was not taken or does not
// apply):
//   Int  (name, std::optional<int64_t>)         BIGINT
//   UInt (name, std::optional<uint64_t>)        UBIGINT (64-bit fields read unchanged)
//   Utf8 (name, const std::string*)             VARCHAR, valid UTF-8
//   Text (name, const std::u16string*)          VARCHAR, a text of the report as stored
//   Time (name, std::optional<uint64_t>)        TIMESTAMP, from a FILETIME (UTC)
#include <cstdint>
#include <optional>
#include <string>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/upload_copy_name.h"

namespace psp::tool {

enum class ExportTable { kRecords, kReports };

// What a report's rows say about the file as a whole.
struct ReportFacts {
  std::string file;  // the path as given, printable, "/" between its parts
  std::optional<UploadCopyName> upload;
  size_t recordsRead = 0;            // fewer than recordCount when the file is cut short or damaged
  std::optional<uint64_t> bootTime;  // FILETIME: collection time less the uptime
  BootLandmarks landmarks;           // only for the reports table
};
ReportFacts FactsOf(const std::string& path, const BootModel& model, ExportTable table);

// "smssStartMs", "csrssStartMs", ...: the column of each of kLandmarkImages.
const std::string& LandmarkColumn(size_t landmark);
inline constexpr const char* kLastStartColumn = "lastStartMs";

// The report's file and header: the first columns of both tables (the key
// they join on, and what queries over records filter on most) and the
// report page's header, under one list of names.
template <typename W>
void HeaderColumns(W& w, const ReportFacts& f, const report::ReportHeader& h) {
  w.Utf8("file", &f.file);
  w.Utf8("machineId", f.upload ? &f.upload->machineId : nullptr);
  w.Int("uploadNumber", f.upload ? std::optional<int64_t>(f.upload->uploadNumber) : std::nullopt);
  w.Int("formatVersion", h.formatVersion);
  w.Int("recordCount", h.recordCount);
  w.Int("collectError", h.collectError);
  w.UInt("collectTickMs", h.collectTickMs);
  w.UInt("collectTime", h.collectTime);
  w.Time("collectTimeUtc", h.collectTime);
  w.Time("bootTimeUtc", f.bootTime);
}

template <typename W>
void ReportColumns(W& w, const ReportFacts& f, const report::Report& report) {
  HeaderColumns(w, f, report.header);
  w.Int("recordsRead", static_cast<int64_t>(f.recordsRead));
  w.Int("failedRecords", static_cast<int64_t>(f.landmarks.failedRecords));
  for (size_t k = 0; k < kLandmarkImages.size(); ++k) w.Int(LandmarkColumn(k), f.landmarks.landmarks[k].startMs);
  w.Int(kLastStartColumn, f.landmarks.lastStart.startMs);
}

// stageName: the failure stage's name, or null for none; names: the image's
// (r.names, or printable ones). Image path, command line and names are null
// where the process could not be opened or its path not read (empty texts
// stay empty: a process can have an empty command line).
template <typename W>
void RecordColumns(W& w, size_t index, const BootRecord& b, const std::string* stageName, const ImageNames* names) {
  const report::ReportRecord& r = *b.stored;
  const bool texts = b.measures.start;
  w.Int("record", static_cast<int64_t>(index));
  w.Int("processId", r.processId);
  w.Int("parentProcessId", r.parentProcessId);
  w.Int("failureStage", r.failureStage);
  w.Utf8("failureStageName", stageName);
  w.Int("lastError", r.lastError);
  w.Int("startTickMs", b.startMs());
  w.Int("cpuTimeMs", b.cpuMs());
  w.UInt("readOperations", b.readOps());
  w.UInt("writeOperations", b.writeOps());
  w.UInt("readBytes", b.readBytes());
  w.UInt("writeBytes", b.writeBytes());
  w.UInt("serviceStartTime", r.serviceStartTime);
  w.UInt("serviceExtra", r.serviceExtra);
  w.Utf8("imageName", texts && names ? &names->text : nullptr);
  w.Utf8("imageKey", texts && names ? &names->key : nullptr);
  w.Text("imagePath", texts ? &r.imagePath : nullptr);
  w.Text("commandLine", texts ? &r.commandLine : nullptr);
}

}  // namespace psp::tool
