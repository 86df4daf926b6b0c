#include "tools/psp_report/render/headline_lines.h"

#include "tools/psp_report/model/boot_model.h"

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_coverage.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

std::string Who(const BootModel& model, size_t record) {
  return model[record].names->shown + " (pid " + std::to_string(model[record].stored->processId) + ")";
}

// "services.exe → svchost.exe +40.3 s": a step of a path, from its parent.
std::string Wait(const BootModel& model, const PathStep& step) {
  return model[*step.parent].names->shown + " → " + model[step.record].names->shown + " +" +
         DurationText(*step.gapMs);
}

}  // namespace

std::string CollectionFailure(const report::ReportHeader& header) {
  if (header.collectError == 0) return "";
  return "collection failed: error " + ErrorWithName(static_cast<uint32_t>(header.collectError));
}

std::vector<std::string> CoverageLines(const report::Report& report) {
  const ReportCoverage c = CoverageOf(report);
  std::vector<std::string> lines;
  if (c.cutShort())
    lines.push_back("cut short: " + std::to_string(c.recordsRead) + " of " + std::to_string(c.recordCount) +
                    " records read; every figure here is of those alone");
  if (c.lateFirstStartMs)
    lines.push_back("does not cover the boot: the first start is at " + DurationText(*c.lateFirstStartMs) +
                    " after boot, with no start-up program before it");
  return lines;
}

std::vector<KindedText> HeadlineLines(const BootModel& model, const BootHeadline& h) {
  const report::Report& report = model.report();
  std::vector<KindedText> lines;
  if (const std::string failure = CollectionFailure(report.header); !failure.empty())
    lines.push_back({failure + "; the report holds " + Counted(report.records.size(), "process", "processes"),
                     TextKind::kFailure});
  for (std::string& line : CoverageLines(report)) lines.push_back({std::move(line), TextKind::kFailure});
  lines.push_back({h.desktop.startMs ? "desktop at " + DurationText(*h.desktop.startMs) + ": " +
                                          Who(model, *h.desktop.record) + " first started"
                                    : "desktop: n/a, no explorer.exe with a start time",
                   TextKind::kMoment});
  lines.push_back({h.settled.startMs ? "settled at " + DurationText(*h.settled.startMs) + ": the last start, " +
                                          Who(model, *h.settled.record) +
                                          (h.settledLongestWait ? ", longest wait " + Wait(model, *h.settledLongestWait)
                                                                : std::string())
                                    : "settled: n/a, no process with a start time",
                   TextKind::kMoment});
  if (!h.pathToDesktop.empty()) {
    std::string path;
    for (const PathStep& step : h.pathToDesktop) path += (path.empty() ? "" : " → ") + model[step.record].names->shown;
    lines.push_back({"path to the desktop: " + path, TextKind::kPath});
    std::string gaps;
    for (const PathStep& step : h.largestGaps) gaps += (gaps.empty() ? "" : ", ") + Wait(model, step);
    lines.push_back({"largest gaps: " + (gaps.empty() ? std::string("none") : gaps), TextKind::kPath});
  }
  std::string heaviest;
  for (const CpuConsumer& c : h.heaviestCpu)
    heaviest += (heaviest.empty() ? "" : ", ") + model[c.record].names->shown + " " + DurationText(c.cpuMs);
  lines.push_back({"heaviest CPU: " + (heaviest.empty() ? std::string(kNotAvailable) : heaviest)});
  if (h.collector.startMs)
    lines.push_back({"collected by " + Who(model, *h.collector.record) + ", started at " +
                         DurationText(*h.collector.startMs) + " (not counted above)",
                     TextKind::kAside});
  return lines;
}

}  // namespace psp::tool
