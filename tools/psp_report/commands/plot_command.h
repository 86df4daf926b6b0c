#pragma once
// "plot": the timeline of one boot as an SVG picture.
#include <ostream>
#include <string>

#include "report/report_reader.h"
#include "tools/psp_report/model/timeline.h"

namespace CLI {
class App;
}

namespace psp::tool {

struct PlotOptions {
  std::string title;  // shown above the chart, e.g. the report's file name
  TimelineOptions timeline;
};

// The options' window must pass WindowError for the report.
void Plot(const report::Report& report, const PlotOptions& options, std::ostream& out);

// The selecting options in the words of the command line ("--grep x --top 20").
std::string SelectionText(const TimelineOptions& options);

// "plot FILE": the command line of Plot; the code it exits with goes to exitCode.
void AddPlotCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
