#include "tools/psp_report/plot_command.h"

#include "tools/psp_report/timeline_svg.h"
#include "tools/psp_report/utf8_text.h"

namespace psp::tool {

std::string SelectionText(const TimelineOptions& options) {
  std::string s;
  auto add = [&](const std::string& part) { s += (s.empty() ? "" : " ") + part; };
  if (!options.grep.empty()) add("--grep " + PrintableFromBytes(options.grep));
  if (options.minCpuMs) add("--min-cpu " + std::to_string(*options.minCpuMs));
  if (options.top) add("--top " + std::to_string(*options.top));
  return s;
}

void Plot(const report::Report& report, const PlotOptions& options, std::ostream& out) {
  const Timeline timeline = BuildTimeline(report, options.timeline);
  WriteTimelineSvg(report, timeline, options.title, SelectionText(options.timeline), out);
}

}  // namespace psp::tool
