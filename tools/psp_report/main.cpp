// psp-report: reads, explains, compares, plots and exports start-up reports.
// Each command's command line is set up in its own files.
#include <CLI/CLI.hpp>

#include <string>

#include "report/report_format.h"

#include "tools/psp_report/boot_command.h"
#include "tools/psp_report/chain_command.h"
#include "tools/psp_report/command_line.h"
#include "tools/psp_report/compare_command.h"
#include "tools/psp_report/diff_command.h"
#include "tools/psp_report/export_command.h"
#include "tools/psp_report/html_command.h"
#include "tools/psp_report/plot_command.h"
#include "tools/psp_report/report_inputs.h"
#include "tools/psp_report/show_command.h"
#include "tools/psp_report/summary_command.h"
#include "tools/psp_report/tree_command.h"

int main(int argc, char** argv) {
  using namespace psp::tool;
  CLI::App app{"psp-report: read, explain, compare, plot and export start-up reports", "psp-report"};
  app.set_version_flag("--version", std::string("psp-report " PSP_REPORT_VERSION ", reads report format ") +
                                       std::to_string(psp::report::kFormatVersion));
  app.require_subcommand(1);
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
  return RunCommandLine(app, argc, argv, exitCode);
}
