#pragma once
// "plot": a timeline picture of start-up as SVG, one row per process from its
// start to the collection, rows in start order and grouped under parents.
#include <cstdint>
#include <ostream>
#include <string>

#include "report/report_reader.h"

namespace CLI {
class App;
}

namespace psp::tool {

struct PlotOptions {
  std::string title;  // shown above the chart, e.g. the report's file name
  // Where the time axis ends, in ms from boot; 0: at the collection (or the
  // last start, if later). A collection long after start-up would otherwise
  // squeeze start-up into the left edge.
  uint64_t untilMs = 0;
};

void Plot(const report::Report& report, const PlotOptions& options, std::ostream& out);

// Text made safe inside XML content and attribute values.
std::string XmlEscape(std::string_view utf8);

// "plot FILE": the command line of Plot; the code it exits with goes to exitCode.
void AddPlotCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
