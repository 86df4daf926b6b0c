// psp-report: reads, explains, compares, plots and exports start-up reports.
#include <CLI/CLI.hpp>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/psp_report/compare_command.h"
#include "tools/psp_report/diff_command.h"
#include "tools/psp_report/export_command.h"
#include "tools/psp_report/plot_command.h"
#include "tools/psp_report/report_inputs.h"
#include "tools/psp_report/show_command.h"
#include "tools/psp_report/summary_command.h"
#include "tools/psp_report/terminal_width.h"
#include "tools/psp_report/tree_command.h"
#include "tools/psp_report/utf8_text.h"

namespace {

using namespace psp::tool;

// Reads one report; on a fault, writes its line and gives nothing.
std::optional<psp::report::Report> LoadOne(const std::string& path) {
  psp::report::Report report;
  if (auto e = psp::report::ReadReportFile(path, report)) {
    std::cerr << ErrorLine(path, *e) << '\n';
    return std::nullopt;
  }
  return report;
}

// Every file's faults go to standard error, the valid ones to the sink.
int EachReport(const std::vector<std::string>& args, const ReportSink& sink) {
  return ForEachReport(ExpandInputs(args), std::cerr, sink);
}

size_t WidthOr(std::optional<size_t> given) { return given ? *given : TerminalWidth(); }

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The same bytes as elsewhere: UTF-8, lines ending in LF.
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  CLI::App app{"psp-report: read, explain, compare, plot and export start-up reports"};
  app.require_subcommand(1);
  int code = kExitOk;

  std::string file, oldFile, newFile, output;
  std::vector<std::string> files;
  std::optional<size_t> width;
  ShowOptions show;
  const std::map<std::string, SortKey> sortKeys{
      {"start", SortKey::kStart}, {"cpu", SortKey::kCpu}, {"read", SortKey::kRead}, {"write", SortKey::kWrite}};

  auto* showCmd = app.add_subcommand("show", "The header and a table of records in start order");
  showCmd->add_option("FILE", file, "Report file")->required();
  std::string sortName = "start";
  showCmd->add_option("--sort", sortName, "Order: start (earliest first), cpu, read or write (largest first)")
      ->check(CLI::IsMember({"start", "cpu", "read", "write"}));
  showCmd->add_option("--top", show.top, "Only the first N records after sorting");
  showCmd->add_option("--grep", show.grep, "Only records whose image path or command line holds TEXT");
  showCmd->add_option("--width", width, "Cut lines to N columns (0: never; default: the terminal's)");
  showCmd->callback([&] {
    auto report = LoadOne(file);
    if (!report) return void(code = kExitBadReport);
    show.width = WidthOr(width);
    show.sort = sortKeys.at(sortName);
    Show(*report, show, std::cout);
  });

  auto* treeCmd = app.add_subcommand("tree", "The processes by parent, with start time and CPU");
  treeCmd->add_option("FILE", file, "Report file")->required();
  treeCmd->add_option("--width", width, "Cut lines to N columns (0: never; default: the terminal's)");
  treeCmd->callback([&] {
    auto report = LoadOne(file);
    if (!report) return void(code = kExitBadReport);
    Tree(*report, WidthOr(width), std::cout);
  });

  auto* diffCmd = app.add_subcommand("diff", "What changed between two reports of one machine");
  diffCmd->add_option("OLD", oldFile, "Earlier report")->required();
  diffCmd->add_option("NEW", newFile, "Later report")->required();
  diffCmd->add_option("--width", width, "Cut lines to N columns (0: never; default: the terminal's)");
  diffCmd->callback([&] {
    auto a = LoadOne(oldFile);
    auto b = LoadOne(newFile);
    if (!a || !b) return void(code = kExitBadReport);
    Diff(*a, *b, WidthOr(width), std::cout);
  });

  auto* plotCmd = app.add_subcommand("plot", "A timeline of start-up as SVG");
  plotCmd->add_option("FILE", file, "Report file")->required();
  plotCmd->add_option("-o,--output", output, "SVG file to write (default: standard output)");
  double untilSeconds = 0;
  plotCmd->add_option("--until", untilSeconds, "End the time axis at SECONDS from boot (default: the collection)")
      ->check(CLI::PositiveNumber);
  plotCmd->callback([&] {
    auto report = LoadOne(file);
    if (!report) return void(code = kExitBadReport);
    PlotOptions options{file, static_cast<uint64_t>(untilSeconds * 1000)};
    if (output.empty() || output == "-") return Plot(*report, options, std::cout);
    std::ofstream svg(output, std::ios::binary | std::ios::trunc);
    if (svg) Plot(*report, options, svg);
    if (!svg || !svg.flush()) {
      std::cerr << PrintableFromBytes(output) << ": cannot write\n";
      code = kExitUsage;
    }
  });

  const std::map<std::string, ExportTable> tables{{"records", ExportTable::kRecords},
                                                  {"reports", ExportTable::kReports}};
  ExportTable table = ExportTable::kRecords;
  for (const auto& [name, format] : {std::pair{"json", ExportFormat::kJson}, std::pair{"csv", ExportFormat::kCsv}}) {
    auto* cmd = app.add_subcommand(name, format == ExportFormat::kJson
                                             ? "Every record (or report) as JSON Lines, null for absent values"
                                             : "Every record (or report) as CSV, an empty field for absent values");
    cmd->add_option("FILE", files, "Report files or folders of them")->required();
    cmd->add_option("--table", table, "records (one row per record, the default) or reports (one row per file)")
        ->transform(CLI::CheckedTransformer(tables));
    cmd->callback([&, format] {
      TableExport exporter(table, format, std::cout);
      code = EachReport(files, [&](const std::string& path, const psp::report::Report& r) { exporter.Add(path, r); });
    });
  }

  auto* schemaCmd = app.add_subcommand("schema", "CREATE TABLE statements (DuckDB) for what json and csv write");
  schemaCmd->callback([&] { std::cout << SchemaSql(); });

  auto* compareCmd = app.add_subcommand("compare", "Two fleets side by side: what moved, with a 95% interval");
  std::string groupA, groupB;
  CompareOptions compare;
  compareCmd->add_option("A", groupA, "First group: a folder of reports, or a file listing them")->required();
  compareCmd->add_option("B", groupB, "Second group, the same way")->required();
  compareCmd->add_option("--min-delta", compare.minDelta, "List only shifts larger than N (ms, or a count)")
      ->check(CLI::NonNegativeNumber);
  compareCmd->add_option("--min-reports", compare.minReports, "Compare only figures found in N reports of each group")
      ->check(CLI::PositiveNumber);
  compareCmd->add_option("--resamples", compare.resamples, "Bootstrap resamples")->check(CLI::Range(100, 100000));
  compareCmd->add_option("--seed", compare.seed, "Seed of the resampling (the same seed, the same intervals)");
  compareCmd->add_flag("--json", compare.json, "The changes as one JSON document");
  compareCmd->callback([&] {
    FleetFigures a, b;
    const int codeA = ForEachReport(ExpandGroup(groupA), std::cerr, [&](const std::string&, const psp::report::Report& r) { a.Add(r); });
    const int codeB = ForEachReport(ExpandGroup(groupB), std::cerr, [&](const std::string&, const psp::report::Report& r) { b.Add(r); });
    code = std::max(codeA, codeB);
    PrintComparison(CompareFleets(a, b, compare), compare, std::cout);
  });

  auto* summaryCmd = app.add_subcommand("summary", "Per image name across many reports");
  summaryCmd->add_option("FILE", files, "Report files or folders of them")->required();
  SummaryOptions summaryOptions;
  summaryCmd->add_option("--sort", summaryOptions.sort,
                         "Order: start (median start, earliest first), cpu (median CPU, largest first), "
                         "count (reports, most first)")
      ->transform(CLI::CheckedTransformer(std::map<std::string, SummarySort>{
          {"start", SummarySort::kStart}, {"cpu", SummarySort::kCpu}, {"count", SummarySort::kCount}}));
  summaryCmd->add_option("--top", summaryOptions.top, "Only the first N images after sorting");
  summaryCmd->add_option("--min-reports", summaryOptions.minReports, "Only images seen in at least N reports");
  summaryCmd->add_option("--grep", summaryOptions.grep, "Only images whose name holds TEXT (any case)");
  summaryCmd->callback([&] {
    Summary summary;
    code = EachReport(files, [&](const std::string&, const psp::report::Report& r) { summary.Add(r); });
    summary.Print(summaryOptions, std::cout);
  });

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int shown = app.exit(e);
    return shown == 0 ? kExitOk : kExitUsage;
  }
  std::cout.flush();
  if (!std::cout) return kExitUsage;
  return code;
}
