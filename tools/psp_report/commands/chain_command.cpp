#include "tools/psp_report/commands/chain_command.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "tools/psp_report/model/boot_headline.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/render/record_json.h"
#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/process_tree.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/headline_lines.h"
#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/text_table.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

std::string NoTarget(const std::string& query) {
  return query.empty() ? std::string("the report has no process with a start time")
                       : "no process in the report is \"" + PrintableFromBytes(query) + "\"";
}


}  // namespace

bool Chain(const report::Report& report, const ChainOptions& options, std::ostream& out, std::ostream& errors) {
  const BootModel model(report);
  if (const std::string failure = CollectionFailure(report.header); !failure.empty())
    PrintLine(out, failure, options.width, TextKind::kFailure);
  for (const std::string& line : CoverageLines(report)) PrintLine(out, line, options.width, TextKind::kFailure);
  const ChainTarget target = FindChainTarget(model, options.query);
  if (!target.record) {
    errors << NoTarget(options.query) << '\n';
    return false;
  }
  const BootRecord& last = model[*target.record];
  const auto lastStart = last.startMs();
  std::string headline = "launch chain of " + last.names->shown + " (pid " + std::to_string(last.stored->processId) + "), " +
                         (lastStart ? "started " + std::to_string(*lastStart) + " ms after boot" : "start unknown");
  PrintLine(out, headline, options.width);
  if (target.matches > 1)
    PrintLine(out, std::to_string(target.matches) +
                       (target.byProcessId ? " processes had pid " + options.query
                                           : " processes are \"" + PrintableFromBytes(options.query) + "\"") +
                       "; this is the one that started last",
              options.width);
  out << '\n';

  TextTable table({{"START ms", Align::kRight},
                   {"GAP ms", Align::kRight},
                   {"PID", Align::kRight},
                   {"PROCESS", Align::kLeft, 0},  // its label is cut below, not its branches
                   {"COMMAND LINE", Align::kLeft}});
  // The longest wait is coloured as the headline colours its path.
  const std::vector<PathStep> path = PathTo(model, *target.record);
  const std::vector<PathStep> longest = LargestGaps(path, 1);
  for (size_t depth = 0; depth < path.size(); ++depth) {
    const report::ReportRecord& r = *model[path[depth].record].stored;
    const auto gapMs = path[depth].gapMs;
    const TableCell gap = depth == 0 ? TableCell() : gapMs ? TableCell(SignedText(*gapMs)) : NumberOrNotAvailable(gapMs);
    std::string branch = depth == 0 ? "" : std::string(3 * (std::min(depth, kMaxTreeIndent) - 1), ' ') + "└─ ";
    if (depth > kMaxTreeIndent) branch += "(depth " + std::to_string(depth) + ") ";
    TableCell process = TableCell(branch).Append(ProcessLabel(r).FitTo(kMaxProcessLabel));
    const bool isLongest = !longest.empty() && longest.front().record == path[depth].record;
    table.AddRow({StartText(r, report.header.collectTickMs), gap, std::to_string(r.processId), process,
                  model.CommandLine(path[depth].record)},
                 isLongest ? TextKind::kPath : TextKind::kPlain);
  }
  table.Print(out, options.width);
  const report::ReportRecord& root = report.records[path.front().record];
  if (root.parentProcessId != 0)
    PrintLine(out, "the root's parent, pid " + std::to_string(root.parentProcessId) +
                       ", is not in the report (ended, or started after it)",
              options.width);
  return true;
}

bool ChainJson(const std::string& path, const report::Report& report, const std::string& query, std::ostream& out,
               std::ostream& errors) {
  const BootModel model(report);
  const ChainTarget target = FindChainTarget(model, query);
  if (!target.record) {
    errors << NoTarget(query) << '\n';
    return false;
  }
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  std::optional<int64_t> previous;
  const std::vector<size_t> chain = LaunchChain(model, *target.record);
  for (size_t depth = 0; depth < chain.size(); ++depth) {
    const auto start = model[chain[depth]].startMs();
    nlohmann::ordered_json j{{"depth", depth}, {"gapMs", nullptr}};
    if (depth != 0 && start && previous) j["gapMs"] = *start - *previous;
    j.update(RecordJson(model, chain[depth]));
    steps.push_back(std::move(j));
    previous = start;
  }
  out << JsonDocument({{"report", ReportJson(path, model)},
                       {"query", PrintableFromBytes(query)},
                       {"matches", target.matches},
                       {"steps", steps}})
      << '\n';
  return true;
}

namespace {

struct ChainCommandOptions {
  std::string file;
  std::string query;
  std::optional<size_t> width;
  bool json = false;
};

}  // namespace

void AddChainCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ChainCommandOptions>();
  auto* command = app.add_subcommand("chain", "The launches that led to a process, with the time between them");
  command->add_option("FILE", options->file, "Report file")->required();
  command->add_option("PROCESS", options->query,
                      "Process id or image name (any case; default: the process that started last)")
      ->type_name("PID|IMAGE");
  command->add_flag("--json", options->json, "As one JSON document: the steps from the root down, each with its gap");
  AddWidthOption(*command, options->width);
  command->callback([options, &exitCode] {
    const auto report = LoadReportUpToFault(options->file, std::cerr, exitCode);
    if (!report) return;
    const bool found = options->json ? ChainJson(options->file, *report, options->query, std::cout, std::cerr)
                                     : Chain(*report, {options->query, WidthOrTerminal(options->width)}, std::cout, std::cerr);
    if (!found)
      exitCode = exitCode == kExitOk ? kExitUsage : exitCode;
  });
}

}  // namespace psp::tool
