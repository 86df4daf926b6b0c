#include "tools/psp_report/commands/trend_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <memory>

#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/commands/compare_command.h"
#include "tools/psp_report/model/machine_history.h"
#include "tools/psp_report/model/parallel_reports.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/json_value.h"
#include "tools/psp_report/render/trend_json.h"
#include "tools/psp_report/render/trend_texts.h"
#include "tools/psp_report/text/text_table.h"
#include "tools/psp_report/text/utf8_text.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

std::string Right(const std::string& s, size_t width) { return PadToWidth(s, width, Align::kRight); }

void PrintMovedWith(const StretchComparison& s, std::ostream& out) {
  const Comparison& c = s.comparison;
  out << "    moved with it, " << DayText(s.beforeFirst) << " to " << DayText(s.beforeLast) << " ("
      << Counted(s.beforeReports, "report", "reports") << ") against " << DayText(s.afterFirst) << " to "
      << DayText(s.afterLast) << " (" << Counted(s.afterReports, "report", "reports") << "):\n";
  for (const TestedFigure& f : c.changes) {
    const std::string what = f.item.key == kBootKey ? f.item.measure : f.name + " " + f.item.measure;
    const std::string unit = f.unit.empty() ? "" : " " + f.unit;
    if (f.kind == kShiftTest)
      out << "      " << what << ", median: " << NumberText(f.aMedian) << " → " << NumberText(f.bMedian) << unit << " (shift "
          << (f.location.estimate > 0 ? "+" : "") << f.location.estimate << unit << ", adj. p " << PValueText(f.adjustedP) << ")\n";
    else
      out << "      " << what << ", tail: 90th percentile " << NumberText(f.aP90) << " → " << NumberText(f.bP90) << unit << ", above "
          << f.threshold << unit << " " << ShareText(f.share.aShare) << " → " << ShareText(f.share.bShare) << " (adj. p "
          << PValueText(f.adjustedP) << ")\n";
  }
  for (const auto& [title, list] : {std::pair{"appeared", &c.appeared}, {"vanished", &c.vanished}, {"share moved", &c.shares}})
    for (const TestedFigure& f : *list)
      out << "      " << title << ": " << f.name << ", " << ShareText(f.share.aShare) << " → " << ShareText(f.share.bShare)
          << " of machines (adj. p " << PValueText(f.adjustedP) << ")\n";
  const auto rate = [](uint64_t failed, uint64_t reports) {
    return ShareText(reports == 0 ? 0 : static_cast<double>(failed) / static_cast<double>(reports));
  };
  out << "      failed collections: " << s.beforeFailed << " of " << s.beforeReports << " (" << rate(s.beforeFailed, s.beforeReports)
      << ") → " << s.afterFailed << " of " << s.afterReports << " (" << rate(s.afterFailed, s.afterReports) << ")"
      << (c.failedCollections && c.failedCollections->listed ? ", listed" : "") << '\n';
}

}  // namespace

void PrintTrend(const BootHistory& history, const Trend& trend, const std::vector<HistoryRow>& rows, bool byWeek,
                const TrendOptions& options, bool json, std::ostream& out) {
  if (json) {
    out << TrendJson(history, trend, rows, byWeek, options).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
        << '\n';
    return;
  }
  if (trend.changes.empty()) {
    out << "no change in " << Counted(static_cast<uint64_t>(trend.Days()), "day", "days");
    const std::string step = SmallestStepText(trend);
    if (step.empty())
      out << "; too few days or reports for any step to be found\n";
    else
      out << "; the smallest step from the middle day on that would have been found: " << step << '\n';
  } else {
    out << Counted(trend.changes.size(), "change", "changes") << " in " << Counted(static_cast<uint64_t>(trend.Days()), "day", "days") << ":\n";
    for (size_t k = 0; k < trend.changes.size(); ++k) {
      const TrendChange& c = trend.changes[k];
      out << "  " << TrendChangeText(c) << "\n    " << TrendLevelsText(c) << '\n';
      // Changes of one day share what moved with them: said once, after the last.
      if (k + 1 == trend.changes.size() || trend.changes[k + 1].movedWith != c.movedWith)
        PrintMovedWith(trend.comparisons[c.movedWith], out);
    }
  }
  out << '\n'
      << Counted(history.reports(), "report", "reports") << " from " << DayText(trend.firstDay) << " to "
      << DayText(trend.lastDay);
  if (history.unplaced() != 0) out << ", " << history.unplaced() << " without a boot time (on no day)";
  out << "; tested: " << Counted(trend.figuresTested, "figure", "figures") << " for change points, "
      << options.change.permutations << " random orders of the days each; findings: " << ControlledText(options.compare)
      << "\n\n";
  const Align right = Align::kRight;
  TextTable table({{byWeek ? "WEEK" : "DAY"},
                   {"REPORTS", right},
                   {"MACHINES", right},
                   {"FAILED", right},
                   {"DESKTOP p50", right},
                   {"p90", right},
                   {"SETTLED p50", right},
                   {"p90", right},
                   {"CHANGES"}});
  for (size_t r = 0; r < rows.size(); ++r) {
    const HistoryRow& row = rows[r];
    const std::string marks = ChangesText(trend, ChangesOnRow(trend, rows, r));
    table.AddRow({row.label, std::to_string(row.reports), std::to_string(row.machines),
                  std::to_string(row.failedCollections), NumberText(row.desktopMedian), NumberText(row.desktopP90),
                  NumberText(row.settledMedian), NumberText(row.settledP90), marks.empty() ? "" : "← " + marks});
  }
  table.Print(out, 0);
  out << "days and weeks (ISO) of the boot, UTC; desktop: explorer.exe's first start, settled: the last start, in\n"
         "ms from boot (p50 the median, p90 the 90th percentile, nearest rank); machines: named by upload copies,\n"
         "each other report one machine; levels: over the stretch between changes, 95% intervals\n";
}

void AddTrendOptions(CLI::App& command, TrendOptions& t) {
  command.add_option("--permutations", t.change.permutations,
                     "Random orders of the days each figure's scan is set against (default 9999)")
      ->check(CLI::Range(uint32_t{99}, uint32_t{1000000}));
  command.add_option("--window", t.windowDays, "Days on each side of a change compared for what moved with it (default 7)")
      ->check(CLI::Range(uint32_t{1}, uint32_t{3660}));
  AddCompareOptions(command, t.compare);
}

bool HasHistory(const BootHistory& history, std::ostream& errors) {
  if (!history.days().empty()) return true;
  // Nothing to tell of: saying "no change" would pass for an answer.
  errors << (history.reports() == 0 ? "no readable report: no history to tell of\n"
                                    : "no report with a boot time: no history to tell of\n");
  return false;
}

namespace {

// Reads the files into a history on every core; returns the exit code of reading.
int ReadHistory(const std::vector<std::string>& files, BootHistory& history) {
  return ForEachReportInAnyOrder<BootHistory>(
      files, std::cerr, [] { return BootHistory(); },
      [](BootHistory& part, const std::string& path, const report::Report& r) { part.Add(path, r); },
      [&](BootHistory& part) { history.Merge(part); });
}

}  // namespace

void PrintLatestBoots(const std::vector<LatestBoot>& machines, size_t top, bool json, std::ostream& out) {
  const size_t shown = top == 0 ? machines.size() : std::min(top, machines.size());
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (size_t i = 0; i < shown; ++i) {
      const LatestBoot& m = machines[i];
      nlohmann::ordered_json images = nlohmann::ordered_json::array();
      for (const LaterImage& l : m.later)
        images.push_back({{"name", l.name}, {"startMs", l.startMs}, {"usualMs", l.usualMs}, {"laterMs", l.LaterMs()}});
      nlohmann::ordered_json added = nlohmann::ordered_json::array();
      for (const auto& [name, start] : m.added) added.push_back({{"name", name}, {"startMs", start}});
      list.push_back({{"machineId", m.machineId},
                      {"file", PrintableFromBytes(m.file)},
                      {"bootTimeUtc", IsoUtc(m.bootTime)},
                      {"boots", m.boots},
                      {"desktopMs", JsonOrNull<nlohmann::ordered_json>(m.desktopMs)},
                      {"usualDesktopMs", JsonOrNull<nlohmann::ordered_json>(m.usualDesktopMs)},
                      {"laterMs", JsonOrNull<nlohmann::ordered_json>(m.LaterMs())},
                      {"laterImages", images},
                      {"newImages", added}});
    }
    out << nlohmann::ordered_json{{"machines", machines.size()}, {"latestBoots", list}}.dump(
               2, ' ', false, nlohmann::json::error_handler_t::replace)
        << '\n';
    return;
  }
  out << Counted(machines.size(), "machine", "machines")
      << " with several boots: the latest against the machine's usual (the median of its earlier boots)";
  if (shown != machines.size()) out << ", " << shown << " shown";
  out << "\n\n"
      << Right("LATER", 9) << Right("DESKTOP", 9) << Right("USUAL", 9) << Right("BOOTS", 7) << "  "
      << PadToWidth("LATEST BOOT", 24) << "MACHINE\n";
  const auto duration = [](const std::optional<int64_t>& ms) { return ms ? DurationText(*ms) : "n/a"; };
  for (size_t i = 0; i < shown; ++i) {
    const LatestBoot& m = machines[i];
    const auto later = m.LaterMs();
    out << Right(later ? (*later > 0 ? "+" : "") + DurationText(*later) : "n/a", 9) << Right(duration(m.desktopMs), 9)
        << Right(duration(m.usualDesktopMs), 9) << Right(std::to_string(m.boots), 7) << "  "
        << PadToWidth(UtcDate(m.bootTime), 24) << m.machineId << '\n';
    std::string images;
    for (const LaterImage& l : m.later)
      images += (images.empty() ? "" : ", ") + l.name + " +" + DurationText(l.LaterMs());
    if (!images.empty()) out << "      later than on 9 in 10 earlier boots: " << images << '\n';
    images.clear();
    for (const auto& [name, start] : m.added) images += (images.empty() ? "" : ", ") + name + " at " + DurationText(start);
    if (!images.empty()) out << "      on no earlier boot: " << images << '\n';
  }
  out << "LATER: the desktop (explorer.exe's first start) of the latest boot less its usual; images later than\n"
         "on 9 in 10 earlier boots (all, below ten), by how much later than their usual; machines named by upload\n"
         "copies only\n";
}

namespace {

struct TrendCommandOptions {
  std::vector<std::string> files;
  bool byWeek = false;
  bool machines = false;
  bool json = false;
  size_t top = 0;
  TrendOptions trend;
};

}  // namespace

void AddTrendCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<TrendCommandOptions>();
  auto* command = app.add_subcommand("trend", "History across boots: what changed in the fleet, on which day, and what moved with it");
  command->add_option("FILE", options->files, "Report files or folders of them")->required();
  command->add_option("--by", options->byWeek, "Rows by day (the default) or by ISO week")
      ->transform(OneOf<bool>({{"day", false}, {"week", true}}));
  command->add_flag("--json", options->json, "As one JSON document");
  command->add_flag("--machines", options->machines,
                    "Each machine's latest boot against its earlier ones, the desktop most later than usual first");
  command->add_option("--top", options->top, "With --machines: only the first N machines (default: all)")
      ->check(CLI::Range(size_t{0}, kMaxCount));
  AddTrendOptions(*command, options->trend);
  command->callback([options, &exitCode] {
    const auto files = ExpandInputs(options->files, std::cerr);
    if (options->machines) {
      MachineHistory machines;
      exitCode = ForEachReportInAnyOrder<MachineHistory>(
          files, std::cerr, [] { return MachineHistory(); },
          [](MachineHistory& part, const std::string& path, const report::Report& r) { part.Add(path, r); },
          [&](MachineHistory& part) { machines.Merge(part); });
      PrintLatestBoots(LatestAgainstUsual(machines), options->top, options->json, std::cout);
      return;
    }
    BootHistory history;
    exitCode = ReadHistory(files, history);
    if (!HasHistory(history, std::cerr)) return void(exitCode = kExitBadReport);
    const Trend trend = FindTrend(history, options->trend);
    PrintTrend(history, trend, HistoryRows(history, options->byWeek), options->byWeek, options->trend, options->json,
               std::cout);
  });
}

}  // namespace psp::tool
