#include "tools/psp_report/tree_command.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/psp_report/command_line.h"
#include "tools/psp_report/process_tree.h"
#include "tools/psp_report/record_view.h"
#include "tools/psp_report/report_inputs.h"
#include "tools/psp_report/utf8_text.h"

namespace psp::tool {
namespace {

// Deeper levels than this are not indented further; the depth is written out.
constexpr size_t kMaxIndent = 32;

std::string Describe(const report::ReportRecord& r) {
  std::string name = ImageName(r);
  if (name.empty()) name = "(no image)";
  std::string s = name + "  pid " + std::to_string(r.processId) + "  start ";
  const auto start = StartMs(r);
  s += start ? std::to_string(*start) + " ms" + (HasNegativeStart(r) ? " !" : "") : "n/a";
  const auto cpu = CpuMs(r);
  s += "  cpu " + (cpu ? std::to_string(*cpu) + " ms" : std::string("n/a"));
  const std::string stage = StageWithError(r);
  if (!stage.empty()) s += "  [" + stage + "]";
  return s;
}

}  // namespace

void Tree(const report::Report& report, size_t width, std::ostream& out) {
  const std::vector<TreeRow> rows = TreeOrder(report);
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
  for (size_t k = 0; k < rows.size(); ++k) {
    const TreeRow& row = rows[k];
    const bool last = isLast[k];
    if (lastAt.size() <= row.depth) lastAt.resize(row.depth + 1);
    lastAt[row.depth] = last;

    std::string line;
    const size_t shown = std::min(row.depth, kMaxIndent);
    for (size_t d = 1; d < shown; ++d) line += lastAt[d] ? "   " : "│  ";
    if (shown > 0) line += last ? "└─ " : "├─ ";
    if (row.depth > kMaxIndent) line += "(depth " + std::to_string(row.depth) + ") ";
    line += Describe(report.records[row.record]);
    if (width != 0) line = FitToWidth(line, width);
    out << line << '\n';
  }
}

namespace {

struct TreeCommandOptions {
  std::string file;
  std::optional<size_t> width;
};

}  // namespace

void AddTreeCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<TreeCommandOptions>();
  auto* command = app.add_subcommand("tree", "The processes by parent, with start time and CPU");
  command->add_option("FILE", options->file, "Report file")->required();
  AddWidthOption(*command, options->width);
  command->callback([options, &exitCode] {
    const auto report = LoadReport(options->file, std::cerr);
    if (!report) return void(exitCode = kExitBadReport);
    Tree(*report, WidthOrTerminal(options->width), std::cout);
  });
}

}  // namespace psp::tool
