#include "tools/psp_report/commands/compare_command.h"

#include <CLI/CLI.hpp>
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

void PrintGroup(const char* label, const CompareGroup& g, const GroupFacts& f, std::ostream& out) {
  out << label << ": " << PrintableFromBytes(g.name) << ": " << Counted(f.files, "file", "files") << ", "
      << Counted(f.reports, "readable report", "readable reports") << " (" << f.duplicates
      << " duplicate boots dropped), " << Counted(f.machines, "distinct machine", "distinct machines") << ", "
      << Counted(f.failedCollections, "failed collection", "failed collections") << '\n';
}

std::string ShareColumns(const ShareShift& e) {
  return Right(ShareText(e.aShare), 8) + Right(ShareText(e.bShare), 8) + Right(SignedShareText(e.shift), 9) +
         Right(IntervalText(SignedShareText(e.interval.low), SignedShareText(e.interval.high)), 20);
}

std::string PColumns(const TestedFigure& f) { return Right(PValueText(f.p), 9) + Right(PValueText(f.adjustedP), 9); }

void PrintShifts(const std::vector<TestedFigure>& changes, int64_t minDelta, std::ostream& out) {
  std::vector<const TestedFigure*> rows;
  for (const TestedFigure& f : changes)
    if (f.kind == kShiftTest) rows.push_back(&f);
  out << Counted(rows.size(), "shift", "shifts");
  if (minDelta > 0) out << " of at least " << minDelta;
  out << '\n';
  if (rows.empty()) return;
  out << Right("SHIFT", 10) << Right("95% INTERVAL", 20) << Right("A MEDIAN", 10) << Right("B MEDIAN", 10)
      << Right("A n", 6) << Right("B n", 6) << Right("P", 9) << Right("ADJ. P", 9) << "  WHAT\n";
  for (const TestedFigure* f : rows) {
    const std::string unit = f->unit.empty() ? "" : " " + f->unit;
    out << Right(SignedText(f->location.estimate) + unit, 10)
        << Right(IntervalText(SignedText(f->location.low), SignedText(f->location.high)), 20)
        << Right(NumberText(f->aMedian), 10) << Right(NumberText(f->bMedian), 10) << Right(std::to_string(f->aCount), 6)
        << Right(std::to_string(f->bCount), 6) << PColumns(*f) << "  " << f->name << ' ' << f->item.measure << '\n';
  }
}

void PrintTails(const std::vector<TestedFigure>& changes, std::ostream& out) {
  std::vector<const TestedFigure*> rows;
  for (const TestedFigure& f : changes)
    if (f.kind == kTailTest) rows.push_back(&f);
  out << '\n' << Counted(rows.size(), "tail", "tails") << " that moved (share above the pooled 90th percentile)\n";
  if (rows.empty()) return;
  out << Right("A ABOVE", 8) << Right("B ABOVE", 8) << Right("SHIFT", 9) << Right("95% INTERVAL", 20)
      << Right("ABOVE", 9) << Right("A P90", 9) << Right("B P90", 9) << Right("P", 9) << Right("ADJ. P", 9)
      << "  WHAT\n";
  for (const TestedFigure* f : rows)
    out << ShareColumns(f->share) << Right(std::to_string(f->threshold), 9) << Right(NumberText(f->aP90), 9)
        << Right(NumberText(f->bP90), 9) << PColumns(*f) << "  " << f->name << ' ' << f->item.measure << '\n';
}

void PrintShares(const std::string& title, const std::vector<TestedFigure>& list, std::ostream& out) {
  out << '\n' << title << ": " << list.size() << '\n';
  if (list.empty()) return;
  out << Right("A SHARE", 8) << Right("B SHARE", 8) << Right("SHIFT", 9) << Right("95% INTERVAL", 20)
      << Right("A n", 6) << Right("B n", 6) << Right("P", 9) << Right("ADJ. P", 9) << "  IMAGE\n";
  for (const TestedFigure& f : list)
    out << ShareColumns(f.share) << Right(std::to_string(f.share.aHave), 6) << Right(std::to_string(f.share.bHave), 6)
        << PColumns(f) << "  " << f.name << '\n';
}

void PrintFailedCollections(const Comparison& c, std::ostream& out) {
  out << "\nfailed collections: ";
  if (!c.failedCollections) return void(out << "not tested\n");
  const TestedFigure& f = *c.failedCollections;
  const ShareShift& e = f.share;
  out << "A " << e.aHave << " of " << e.aTotal << " boots (" << ShareText(e.aShare) << "), B " << e.bHave << " of "
      << e.bTotal << " (" << ShareText(e.bShare) << "), shift " << SignedShareText(e.shift) << " "
      << IntervalText(SignedShareText(e.interval.low), SignedShareText(e.interval.high)) << ", p " << PValueText(f.p)
      << ", adj. p " << PValueText(f.adjustedP) << (f.listed ? ": listed" : ": not listed") << '\n';
}

struct CompareCommandOptions {
  CompareOptions compare;
  std::string a, b;
  bool json = false;
  bool exitCode = false;
};

}  // namespace

void PrintComparison(const Comparison& c, const CompareGroup& a, const CompareGroup& b, const CompareOptions& options,
                     std::ostream& out) {
  PrintGroup("A", a, c.a, out);
  PrintGroup("B", b, c.b, out);
  if (c.paired)
    out << "paired: " << Counted(c.machinesInBoth, "machine", "machines")
        << " in both groups, each compared with itself (signed-rank; --unpaired compares the groups as independent)\n";
  else
    out << "unpaired: " << Counted(c.machinesInBoth, "machine", "machines") << " in both groups"
        << (options.unpaired ? " (--unpaired)" : "") << '\n';
  size_t located = 0, shares = 0;
  for (const TestedFigure& f : c.figures) {
    if (f.kind == kShiftTest) ++located;
    if (f.kind == kShareTest) ++shares;
  }
  out << "tested: " << Counted(located, "figure", "figures") << ", each its shift and tail (on at least "
      << Counted(options.minMachines, "machine", "machines") << " of each group), "
      << Counted(shares, "share", "shares") << " (images' of the machines with records, failed collections' of the boots)\n";
  out << "findings: " << ControlledText(options) << "; " << c.Listed() << " listed\n\n";
  PrintShifts(c.changes, options.minDelta, out);
  PrintTails(c.changes, out);
  PrintShares("appeared (on B's machines only)", c.appeared, out);
  PrintShares("vanished (on A's machines only)", c.vanished, out);
  PrintShares("shares of machines that moved", c.shares, out);
  PrintFailedCollections(c, out);
  out << "\nThe machine is the unit: one value per machine and figure (the median of its boots); a boot\n"
         "that came twice counts once. shift: B less A, Hodges-Lehmann, rank-sum test (signed-rank when\n"
         "paired); tail: the share of machines above both groups' pooled 90th percentile, Fisher's exact\n"
         "test; p90 only with at least "
      << kP90Needs
      << " machines in each group; share: of the machines with records, Wilson's\n"
         "interval, the shift's by Newcombe, Fisher's exact test; adj. p: Benjamini-Hochberg; first start:\n"
         "an image's earliest start in a boot; cpu total: the CPU time of all its processes in a boot\n";
}

void AddCompareOptions(CLI::App& command, CompareOptions& c) {
  command.add_option("--min-delta", c.minDelta, "List only shifts and tails of at least N (ms, or a count; default 0)")
      ->check(CLI::Range(int64_t{0}, int64_t{kMaxCount}));
  command.add_option("--min-machines,--min-reports", c.minMachines,
                     "Test only figures found on N machines of each group (default 5)")
      ->check(CLI::Range(uint64_t{1}, uint64_t{kMaxCount}));
  command.add_flag("--unpaired", c.unpaired,
                   "Compare the groups as independent even when most machines are in both");
}

int ReadCompareGroup(CompareGroup& group) {
  const auto files = ExpandGroup(group.name, std::cerr);
  if (!files) return kExitBadReport;
  group.files = files->size();
  struct Part {
    FleetFigures figures;
    std::vector<std::pair<std::string, std::string>> unreadable;
  };
  return ForEachReportInOrder<Part>(
      *files, std::cerr, [] { return Part(); },
      [](Part& part, const std::string& path, const report::Report& r) { part.figures.Add(path, r); },
      [&](Part& part) {
        group.figures.Merge(part.figures);
        group.unreadable.insert(group.unreadable.end(), part.unreadable.begin(), part.unreadable.end());
      },
      [](Part& part, const std::string& path, const report::ReadError& e) {
        part.figures.AddUnreadable();
        part.unreadable.emplace_back(PrintableFromBytes(path), FailureReason(e));
      });
}

bool BothGroupsReadable(const CompareGroup& a, const CompareGroup& b, std::ostream& errors) {
  bool fine = true;
  for (const auto& [label, g] : {std::pair{"A", &a}, std::pair{"B", &b}}) {
    if (g->figures.reports() != 0) continue;
    errors << label << ": " << PrintableFromBytes(g->name) << ": "
           << (g->files == 0 ? "no report files" : "none of its " + Counted(g->files, "file", "files") + " is a readable report")
           << "; nothing compared\n";
    fine = false;
  }
  return fine;
}

void AddCompareCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<CompareCommandOptions>();
  auto* command = app.add_subcommand("compare", "Two fleets side by side: what moved, machine by machine, tested");
  command->add_option("A", options->a, "First group: a folder of reports, or a file that lists them")->required();
  command->add_option("B", options->b, "Second group, the same way")->required();
  AddCompareOptions(*command, options->compare);
  command->add_flag("--json", options->json, "Every figure tested, and the findings, as one JSON document");
  command->add_flag("--exit-code", options->exitCode,
                    "Exit with 3 when anything is listed (0 when nothing is), as for a pipeline's check");
  command->callback([options, &exitCode] {
    CompareGroup a{options->a}, b{options->b};
    const int codeA = ReadCompareGroup(a);
    const int codeB = ReadCompareGroup(b);
    if (!BothGroupsReadable(a, b, std::cerr)) return void(exitCode = kExitBadReport);
    const Comparison c = CompareFleets(a.figures, b.figures, options->compare);
    if (options->json)
      std::cout << ComparisonJson(c, options->compare).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                << '\n';
    else
      PrintComparison(c, a, b, options->compare, std::cout);
    exitCode = codeA != kExitOk ? codeA : codeB;
    if (exitCode == kExitOk && options->exitCode && c.Listed() != 0) exitCode = kExitListed;
  });
}

}  // namespace psp::tool
