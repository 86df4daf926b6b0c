#include "tools/psp_report/model/report_coverage.h"

#include <algorithm>
#include <string>

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/text_match.h"

namespace psp::tool {
namespace {

bool IsStartupProgram(const report::ReportRecord& r) {
  const std::string name = FoldCase(ImageName(r));
  return std::find(kLandmarkImages.begin(), kLandmarkImages.end(), name) != kLandmarkImages.end();
}

}  // namespace

ReportCoverage CoverageOf(const report::Report& report) {
  ReportCoverage c;
  c.recordCount = report.header.recordCount;
  c.recordsRead = report.records.size();
  const uint64_t uptime = report.header.collectTickMs;
  std::optional<int64_t> first;
  bool startupProgramUntimed = false;  // one whose start is unknown may have come first
  for (const report::ReportRecord& r : report.records) {
    const bool usable = StartMs(r) && StartCannotBeRight(r, uptime).empty();
    if (usable && (!first || *StartMs(r) < *first)) first = StartMs(r);
    if (!usable && IsStartupProgram(r)) startupProgramUntimed = true;
  }
  if (first && *first >= kLongAfterBootMs && !startupProgramUntimed) c.lateFirstStartMs = first;
  return c;
}

}  // namespace psp::tool
