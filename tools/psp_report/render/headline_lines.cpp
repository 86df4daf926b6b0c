#include "tools/psp_report/render/headline_lines.h"

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

std::string Who(const report::Report& report, size_t record) {
  const report::ReportRecord& r = report.records[record];
  return ImageName(r) + " (pid " + std::to_string(r.processId) + ")";
}

// "services.exe → svchost.exe +40.3 s": a step of a path, from its parent.
std::string Wait(const report::Report& report, const PathStep& step) {
  return ImageName(report.records[*step.parent]) + " → " + ImageName(report.records[step.record]) + " +" +
         DurationText(*step.gapMs);
}

}  // namespace

Style HeadlineStyle(const std::string& line) {
  if (line.starts_with("collection failed")) return Style::kBad;
  if (line.starts_with("desktop") || line.starts_with("settled")) return Style::kStrong;
  if (line.starts_with("path to the desktop") || line.starts_with("largest gaps")) return Style::kPath;
  if (line.starts_with("collected by")) return Style::kMuted;
  return Style::kNone;
}

std::string CollectionFailure(const report::ReportHeader& header) {
  if (header.collectError == 0) return "";
  return "collection failed: error " + ErrorWithName(static_cast<uint32_t>(header.collectError));
}

std::vector<std::string> HeadlineLines(const report::Report& report, const BootHeadline& h) {
  std::vector<std::string> lines;
  if (const std::string failure = CollectionFailure(report.header); !failure.empty())
    lines.push_back(failure + "; the report holds " + Counted(report.records.size(), "process", "processes"));
  lines.push_back(h.desktop.startMs ? "desktop at " + DurationText(*h.desktop.startMs) + ": " +
                                          Who(report, *h.desktop.record) + " first started"
                                    : "desktop: n/a, no explorer.exe with a start time");
  lines.push_back(h.settled.startMs ? "settled at " + DurationText(*h.settled.startMs) + ": the last start, " +
                                          Who(report, *h.settled.record) +
                                          (h.settledLongestWait ? ", longest wait " + Wait(report, *h.settledLongestWait)
                                                                : std::string())
                                    : "settled: n/a, no process with a start time");
  if (!h.pathToDesktop.empty()) {
    std::string path;
    for (const PathStep& step : h.pathToDesktop) path += (path.empty() ? "" : " → ") + ImageName(report.records[step.record]);
    lines.push_back("path to the desktop: " + path);
    std::string gaps;
    for (const PathStep& step : h.largestGaps) gaps += (gaps.empty() ? "" : ", ") + Wait(report, step);
    lines.push_back("largest gaps: " + (gaps.empty() ? std::string("none") : gaps));
  }
  std::string heaviest;
  for (const CpuConsumer& c : h.heaviestCpu)
    heaviest += (heaviest.empty() ? "" : ", ") + ImageName(report.records[c.record]) + " " + DurationText(c.cpuMs);
  lines.push_back("heaviest CPU: " + (heaviest.empty() ? std::string("n/a") : heaviest));
  if (h.collector.startMs)
    lines.push_back("collected by " + Who(report, *h.collector.record) + ", started at " +
                    DurationText(*h.collector.startMs) + " (not counted above)");
  return lines;
}

}  // namespace psp::tool
