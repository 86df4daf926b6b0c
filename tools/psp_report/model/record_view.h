#pragma once
// How one record reads to a person: which measures were taken, names, units.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/report_reader.h"
#include "tools/psp_report/text/text_kind.h"
#include "tools/psp_report/text/text_table.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {

// Which measures a record holds; the others stayed at their initial zeros
// because the step that takes them failed (the failure stage says which).
struct MeasuresTaken {
  bool start = true;
  bool cpu = true;
  bool io = true;
};
MeasuresTaken MeasuresOf(const report::ReportRecord& r);

// The start tick, the CPU time or a counter, or nothing when not taken.
std::optional<int64_t> StartMs(const report::ReportRecord& r);
std::optional<int64_t> CpuMs(const report::ReportRecord& r);
std::optional<uint64_t> ReadOps(const report::ReportRecord& r);
std::optional<uint64_t> WriteOps(const report::ReportRecord& r);
std::optional<uint64_t> ReadBytes(const report::ReportRecord& r);
std::optional<uint64_t> WriteBytes(const report::ReportRecord& r);

// Measures that cannot be right, each shown and flagged with "!": a start
// tick below zero or later than the collection's own uptime (uptimeMs, the
// header's collectTickMs; 0 when the report has none), a CPU time below
// zero. Each call gives why, or "" for a measure that can be right or was
// not taken.
std::string StartCannotBeRight(const report::ReportRecord& r, uint64_t uptimeMs);
// The same for a start already taken out of its record (StartMs).
std::string StartCannotBeRight(std::optional<int64_t> start, uint64_t uptimeMs);
std::string CpuCannotBeRight(const report::ReportRecord& r);

// The start tick as tables and pages show it: "n/a" when not taken, "-250 !"
// when it cannot be right, each of its kind; and the CPU time in ms, "n/a",
// or "-5 !".
KindedText StartText(const report::ReportRecord& r, uint64_t uptimeMs);
KindedText CpuText(const report::ReportRecord& r);
// The same in ms with the unit, as the pages and the SVG say them: "1234 ms",
// "-250 ms !", "n/a".
KindedText StartMsText(const report::ReportRecord& r, uint64_t uptimeMs);
KindedText CpuMsText(const report::ReportRecord& r);

// "OpenProcess", "IoCounters", ...; "" for no failure, "stage N" for codes
// this tool does not know.
std::string StageName(uint32_t stage);
// A short name of a common Win32 error code ("access denied" for 5); "" for
// codes without one here.
std::string_view Win32ErrorName(uint32_t code);
// The code with its name when it has one: "5 access denied", "1234".
std::string ErrorWithName(uint32_t code);
// The stage name with its error, e.g. "OpenProcess (5 access denied)"; ""
// when none.
std::string StageWithError(const report::ReportRecord& r);
// The same as a failure's text.
KindedText FailureText(const report::ReportRecord& r);

// What stands for the name of a record without an image path.
inline constexpr std::string_view kNoImageName = "(no image)";

// The last path element of the image path, printable UTF-8.
std::string ImageName(const report::ReportRecord& r);
// The image name, or kNoImageName when there is none.
std::string ShownImageName(const report::ReportRecord& r);

// The image name ("(no image)" when there is none) and a failure in brackets,
// of its kind: "svchost.exe  [IoCounters (6 invalid handle)]".
TableCell ProcessLabel(const report::ReportRecord& r);


}  // namespace psp::tool
