// psp-report: reads, explains, compares, plots and exports start-up reports.
// Each command's command line is set up in its own files.
#include <CLI/CLI.hpp>

#include <string>

#include "format/report_format.h"

#include "tools/psp_report/commands/boot_command.h"
#include "tools/psp_report/commands/chain_command.h"
#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/commands/compare_command.h"
#include "tools/psp_report/commands/diff_command.h"
#include "tools/psp_report/commands/export_command.h"
#include "tools/psp_report/commands/html_command.h"
#include "tools/psp_report/commands/plot_command.h"
#include "tools/psp_report/model/parallel_reports.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/commands/show_command.h"
#include "tools/psp_report/commands/summary_command.h"
#include "tools/psp_report/commands/tree_command.h"
#include "tools/psp_report/commands/trend_command.h"

int main(int argc, char** argv) {
  using namespace psp::tool;
  CLI::App app{"psp-report: read, explain, compare, plot and export start-up reports", "psp-report"};
  app.set_version_flag("--version", std::string("psp-report " PSP_REPORT_VERSION ", reads report format ") +
                                       std::to_string(psp::report::kFormatVersion));
  app.require_subcommand(1);
  unsigned threads = 0;
  app.add_option("--threads", threads, "Read reports on N cores (default: every one this process may use)")
      ->check(CLI::Range(1u, 256u))
      ->each([](const std::string& n) { SetReportThreads(static_cast<unsigned>(std::stoul(n))); });
  int exitCode = kExitOk;
  AddShowCommand(app, exitCode);
  AddBootCommand(app, exitCode);
  AddTreeCommand(app, exitCode);
  AddChainCommand(app, exitCode);
  AddDiffCommand(app, exitCode);
  AddPlotCommand(app, exitCode);
  AddHtmlCommand(app, exitCode);
  AddJsonCommand(app, exitCode);
  AddCsvCommand(app, exitCode);
  AddSchemaCommand(app, exitCode);
  AddSummaryCommand(app, exitCode);
  AddCompareCommand(app, exitCode);
  AddTrendCommand(app, exitCode);
  return RunCommandLine(app, argc, argv, exitCode);
}
