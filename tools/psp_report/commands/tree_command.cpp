#include "tools/psp_report/commands/tree_command.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/render/record_json.h"
#include "tools/psp_report/model/process_tree.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/headline_lines.h"
#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/text_table.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

// The rows kept by grep: each match and every ancestor of one, in tree order.
std::vector<TreeRow> Kept(const BootModel& model, const std::vector<TreeRow>& rows,
                          const std::string& grep) {
  if (grep.empty()) return rows;
  const std::vector<size_t>& parent = model.parents();
  std::vector<bool> keep(model.size());
  for (size_t i = 0; i < model.size(); ++i) {
    if (!RecordMatches(*model[i].stored, grep)) continue;
    for (size_t k = i; k != kNoParent && !keep[k]; k = parent[k]) keep[k] = true;
  }
  std::vector<TreeRow> kept;
  for (const TreeRow& row : rows)
    if (keep[row.record]) kept.push_back(row);
  return kept;
}

// "├─ " and "└─ " before each row, "│  " below a row with siblings to come.
std::vector<std::string> Branches(const std::vector<TreeRow>& rows) {
  // A row is the last of its siblings when no row at its depth follows before
  // a shallower one; one pass from the end finds them all.
  std::vector<bool> isLast(rows.size());
  std::vector<bool> siblingFollows;
  for (size_t k = rows.size(); k-- > 0;) {
    const size_t d = rows[k].depth;
    siblingFollows.resize(d + 1);
    isLast[k] = !siblingFollows[d];
    siblingFollows[d] = true;
  }
  // lastAt[d]: whether the current row's ancestor at depth d is the last of its
  // siblings, which decides between "│  " and "   " below it.
  std::vector<bool> lastAt;
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    const TreeRow& row = rows[k];
    if (lastAt.size() <= row.depth) lastAt.resize(row.depth + 1);
    lastAt[row.depth] = isLast[k];
    std::string prefix;
    const size_t shown = std::min(row.depth, kMaxTreeIndent);
    for (size_t d = 1; d < shown; ++d) prefix += lastAt[d] ? "   " : "│  ";
    if (shown > 0) prefix += isLast[k] ? "└─ " : "├─ ";
    if (row.depth > kMaxTreeIndent) prefix += "(depth " + std::to_string(row.depth) + ") ";
    out.push_back(std::move(prefix));
  }
  return out;
}

}  // namespace

void Tree(const report::Report& report, const TreeOptions& options, std::ostream& out) {
  const BootModel model(report);
  if (const std::string failure = CollectionFailure(report.header); !failure.empty())
    PrintLine(out, failure, options.width, TextKind::kFailure);
  for (const std::string& line : CoverageLines(report)) PrintLine(out, line, options.width, TextKind::kFailure);
  const std::vector<TreeRow> rows = Kept(model, TreeOrder(model), options.grep);
  const std::vector<std::string> branches = Branches(rows);
  // With --grep, the rows that matched are marked; the others are their ancestors.
  const bool marked = !options.grep.empty();
  std::vector<TableColumn> columns{{"START ms", Align::kRight},
                                   {"CPU ms", Align::kRight},
                                   {"PID", Align::kRight},
                                   {"PROCESS", Align::kLeft, 0},  // its label is cut below, not its branches
                                   {"COMMAND LINE", Align::kLeft}};
  if (marked) columns.insert(columns.begin(), {"", Align::kLeft});
  TextTable table(std::move(columns));
  for (size_t k = 0; k < rows.size(); ++k) {
    const report::ReportRecord& r = report.records[rows[k].record];
    std::vector<TableCell> cells{StartText(r, report.header.collectTickMs), CpuText(r), std::to_string(r.processId),
                                 TableCell(branches[k]).Append(ProcessLabel(r).FitTo(kMaxProcessLabel)),
                                 model.CommandLine(rows[k].record)};
    if (marked) cells.insert(cells.begin(), RecordMatches(r, options.grep) ? "*" : "");
    table.AddRow(std::move(cells));
  }
  table.Print(out, options.width);
  if (marked)
    PrintLine(out, std::to_string(rows.size()) + " of " + std::to_string(report.records.size()) +
                       " records shown: * the matches, the others their ancestors",
              options.width);
}

void TreeJson(const std::string& path, const report::Report& report, const TreeOptions& options, std::ostream& out) {
  const BootModel model(report);
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const TreeRow& row : Kept(model, TreeOrder(model), options.grep)) {
    nlohmann::ordered_json j{{"depth", row.depth},
                             {"matched", options.grep.empty() || RecordMatches(report.records[row.record], options.grep)}};
    j.update(RecordJson(model, row.record));
    rows.push_back(std::move(j));
  }
  out << JsonDocument({{"report", ReportJson(path, model)}, {"rows", rows}}) << '\n';
}

namespace {

struct TreeCommandOptions {
  std::string file;
  std::optional<size_t> width;
  std::string grep;
  bool json = false;
};

}  // namespace

void AddTreeCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<TreeCommandOptions>();
  auto* command = app.add_subcommand("tree", "The processes by parent, with start time, CPU and command line");
  command->add_option("FILE", options->file, "Report file")->required();
  command->add_option("--grep", options->grep,
                      "Only records whose image path or command line holds TEXT (any case), with their ancestors")
      ->type_name("TEXT");
  command->add_flag("--json", options->json, "As one JSON document: the rows in tree order with their depth");
  AddWidthOption(*command, options->width);
  command->callback([options, &exitCode] {
    const auto report = LoadReportUpToFault(options->file, std::cerr, exitCode);
    if (!report) return;
    const TreeOptions tree{WidthOrTerminal(options->width), options->grep};
    if (options->json)
      TreeJson(options->file, *report, tree, std::cout);
    else
      Tree(*report, tree, std::cout);
  });
}

}  // namespace psp::tool
