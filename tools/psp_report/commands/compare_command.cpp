#include "tools/psp_report/commands/compare_command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <memory>

#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/model/parallel_reports.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/comparison_json.h"
#include "tools/psp_report/text/utf8_text.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

std::string Right(const std::string& s, size_t width) { return PadToWidth(s, width, Align::kRight); }

void PrintShares(const std::string& title, const std::vector<ShareFinding>& list, std::ostream& out) {
  out << '\n' << title << ": " << list.size() << '\n';
  if (list.empty()) return;
  out << Right("A SHARE", 9) << Right("B SHARE", 9) << Right("SHIFT", 9) << Right("95% INTERVAL", 20)
      << Right("A n", 7) << Right("B n", 7) << "  IMAGE\n";
  for (const ShareFinding& s : list) {
    const ShareShift& e = s.estimate;
    out << Right(ShareText(e.aShare), 9) << Right(ShareText(e.bShare), 9) << Right(SignedShareText(e.shift), 9)
        << Right(IntervalText(SignedShareText(e.interval.low), SignedShareText(e.interval.high)), 20)
        << Right(std::to_string(e.aHave), 7) << Right(std::to_string(e.bHave), 7) << "  " << s.name << '\n';
  }
}

}  // namespace

void PrintComparison(const Comparison& c, const CompareOptions& options, std::ostream& out) {
  if (options.json) {
    out << ComparisonJson(c, options).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return;
  }
  out << "A: " << Counted(c.aReports, "report", "reports") << ", B: " << Counted(c.bReports, "report", "reports") << "; tested: " << c.quantilesTested
      << " medians and 90th percentiles (in at least " << Counted(options.minReports, "report", "reports")
      << " of each), "
      << c.sharesTested << " images' shares of reports\n";
  out << "findings: " << ControlledText(options) << "; bootstrap over reports, " << options.resamples
      << " resamples, seed " << options.seed << "\n\n";
  out << Counted(c.changes.size(), "change", "changes") << " of at least " << options.minDelta << '\n';
  if (!c.changes.empty()) {
    out << Right("SHIFT", 9) << Right("95% INTERVAL", 20) << Right("A", 10) << Right("B", 10) << Right("A n", 7)
        << Right("B n", 7) << "  WHAT\n";
    for (const QuantileFinding& r : c.changes) {
      const std::string unit = r.unit.empty() ? "" : " " + r.unit;
      out << Right(SignedText(r.estimate.shift) + unit, 9)
          << Right(IntervalText(SignedText(r.estimate.low), SignedText(r.estimate.high)), 20)
          << Right(std::to_string(r.estimate.a), 10) << Right(std::to_string(r.estimate.b), 10)
          << Right(std::to_string(r.aReports), 7) << Right(std::to_string(r.bReports), 7) << "  " << r.name << ' '
          << r.item.measure << ", " << r.statistic << '\n';
    }
  }
  PrintShares("appeared (in B's reports only)", c.appeared, out);
  PrintShares("vanished (in A's reports only)", c.vanished, out);
  PrintShares("shares of reports that moved", c.shares, out);
  out << "\nshift: B less A; median and p90 by nearest rank; first start: an image's earliest start in a\n"
         "report; cpu total: the CPU time of all its processes in a report; n: reports with the figure;\n"
         "share: of all reports in the group, with Wilson's interval, the shift's by Newcombe, tested exactly\n";
}

namespace {

struct CompareCommandOptions {
  std::string a, b;
  CompareOptions compare;
};

}  // namespace

void AddCompareOptions(CLI::App& command, CompareOptions& c) {
  command.add_option("--min-delta", c.minDelta, "List only shifts of at least N (ms, or a count; default 0)")
      ->check(CLI::Range(int64_t{0}, int64_t{kMaxCount}));
  command.add_option("--min-reports", c.minReports, "Compare only figures found in N reports of each group (default 5)")
      ->check(CLI::Range(uint64_t{1}, uint64_t{kMaxCount}));
  command.add_option("--resamples", c.resamples, "Bootstrap resamples (default 2000)")
      ->check(CLI::Range(uint32_t{100}, uint32_t{100000}));
  command.add_option("--seed", c.seed, "Seed of the resampling: the same seed, the same intervals (default 1)");
}

void AddCompareCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<CompareCommandOptions>();
  CompareOptions& c = options->compare;
  auto* command = app.add_subcommand("compare", "Two fleets side by side: what moved, with a 95% interval");
  command->add_option("A", options->a, "First group: a folder of reports, or a file that lists them")->required();
  command->add_option("B", options->b, "Second group, the same way")->required();
  AddCompareOptions(*command, c);
  command->add_flag("--json", c.json, "The findings as one JSON document");
  command->callback([options, &exitCode] {
    FleetFigures a, b;
    auto group = [](const std::string& arg, FleetFigures& f) {
      const auto files = ExpandGroup(arg, std::cerr);
      if (!files) return kExitBadReport;
      return ForEachReportInAnyOrder<FleetFigures>(
          *files, std::cerr, [] { return FleetFigures(); },
          [](FleetFigures& part, const std::string&, const report::Report& r) { part.Add(r); },
          [&f](FleetFigures& part) { f.Merge(part); });
    };
    const int codeA = group(options->a, a);
    const int codeB = group(options->b, b);
    exitCode = codeA != kExitOk ? codeA : codeB;
    PrintComparison(CompareFleets(a, b, options->compare), options->compare, std::cout);
  });
}

}  // namespace psp::tool
