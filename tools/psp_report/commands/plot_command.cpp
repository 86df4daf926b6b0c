#include "tools/psp_report/commands/plot_command.h"

#include <cstdint>
#include <iostream>
#include <memory>

#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/timeline_svg.h"
#include "tools/psp_report/text/utf8_text.h"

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
  const BootModel model(report);
  const Timeline timeline = BuildTimeline(model, options.timeline);
  WriteTimelineSvg(model, timeline, options.title, SelectionText(options.timeline), out);
}

namespace {

struct PlotCommandOptions {
  std::string file;
  std::string output;
  PlotOptions plot;
  size_t top = 0;
};

// "--from SECONDS", "--until SECONDS|collection": checked as typed, stored parsed.
void AddBoundOption(CLI::App& command, const std::string& name, bool collectionAllowed,
                    std::optional<TimeBound>& target, const std::string& help) {
  command
      .add_option_function<std::string>(
          name,
          [collectionAllowed, &target](const std::string& text) {
            TimeBound bound;
            ParseTimeBound(text, collectionAllowed, bound);
            target = bound;
          },
          help)
      ->type_name(collectionAllowed ? "SECONDS|collection" : "SECONDS")
      ->check(CLI::Validator(
          [collectionAllowed](std::string& text) {
            TimeBound bound;
            return ParseTimeBound(text, collectionAllowed, bound);
          },
          ""));
}

}  // namespace

void AddPlotCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<PlotCommandOptions>();
  TimelineOptions& timeline = options->plot.timeline;
  auto* command = app.add_subcommand("plot", "A timeline of start-up as SVG: when each process started, its CPU time");
  command->add_option("FILE", options->file, "Report file")->required();
  command->add_option("-o,--output", options->output, "SVG file to write (default: standard output)");
  AddBoundOption(*command, "--from", false, timeline.from,
                 "Begin the time axis at SECONDS from boot (default: a little before the first start)");
  AddBoundOption(*command, "--until", true, timeline.until,
                 "End the time axis at SECONDS from boot or at the collection (default: a little after the last start)");
  command->add_option("--order", timeline.order, "Rows by start (default) or as a tree of what launched what")
      ->type_name("start|tree")
      ->transform(OneOf<TimelineOrder>({{"start", TimelineOrder::kStart}, {"tree", TimelineOrder::kTree}}));
  command->add_flag("--expand", timeline.expand, "A row per process: siblings of one image are not collapsed");
  command->add_option("--grep", timeline.grep, "Only processes whose image path or command line holds TEXT, in any case");
  command->add_option("--min-cpu", timeline.minCpuMs, "Only processes that used at least MS of CPU time")
      ->type_name("MS")
      ->check(CLI::Range(int64_t{0}, int64_t{kMaxCount}));
  command->add_option("--top", options->top, "Only the N rows with the most CPU time (0: all)")
      ->type_name("N")
      ->check(CLI::Range(size_t{0}, kMaxCount));
  command->callback([options, &exitCode] {
    int read = kExitOk;
    const auto report = LoadReportUpToFault(options->file, std::cerr, read);
    if (!report) return void(exitCode = read);
    PlotOptions plot = options->plot;
    plot.title = options->file;
    if (options->top != 0) plot.timeline.top = options->top;
    if (const std::string error = WindowError(plot.timeline, report->header); !error.empty())
      throw CLI::ValidationError(error);
    const int written = WriteOutput(options->output, [&](std::ostream& out) { Plot(*report, plot, out); });
    exitCode = read != kExitOk ? read : written;
  });
}

}  // namespace psp::tool
