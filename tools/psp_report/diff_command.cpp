#include "tools/psp_report/diff_command.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <map>
#include <string>
#include <utility>

#include "tools/psp_report/command_line.h"
#include "tools/psp_report/record_view.h"
#include "tools/psp_report/report_inputs.h"
#include "tools/psp_report/text_match.h"
#include "tools/psp_report/utf8_text.h"

namespace psp::tool {
namespace {

using Key = std::pair<std::string, std::u16string>;

Key KeyOf(const report::ReportRecord& r) {
  return {FoldCase(ToUtf8(r.imagePath)), r.commandLine};
}

bool Unnamed(const report::ReportRecord& r) { return r.imagePath.empty() && r.commandLine.empty(); }

// Records per key, each list in start order (the file's order, kept stable).
std::map<Key, std::vector<size_t>> Group(const report::Report& report, size_t& unnamed) {
  std::map<Key, std::vector<size_t>> groups;
  for (size_t i = 0; i < report.records.size(); ++i) {
    if (Unnamed(report.records[i])) {
      ++unnamed;
      continue;
    }
    groups[KeyOf(report.records[i])].push_back(i);
  }
  for (auto& [key, list] : groups)
    std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) {
      return report.records[a].startTickMs < report.records[b].startTickMs;
    });
  return groups;
}

std::optional<int64_t> Delta(std::optional<int64_t> a, std::optional<int64_t> b) {
  if (!a || !b) return std::nullopt;
  return *b - *a;
}

int64_t Magnitude(const std::optional<int64_t>& d) { return d ? (*d < 0 ? -*d : *d) : -1; }

std::string Signed(const std::optional<int64_t>& d) {
  if (!d) return "n/a";
  return (*d > 0 ? "+" : "") + std::to_string(*d);
}

std::string Label(const report::ReportRecord& r) {
  std::string s = ImageName(r);
  const std::string cmd = ToPrintableUtf8(r.commandLine);
  if (!cmd.empty()) s += "  " + cmd;
  return s;
}

}  // namespace

ReportDiff DiffReports(const report::Report& oldReport, const report::Report& newReport) {
  ReportDiff diff;
  auto oldGroups = Group(oldReport, diff.oldUnnamed);
  auto newGroups = Group(newReport, diff.newUnnamed);
  for (const auto& [key, olds] : oldGroups) {
    const auto it = newGroups.find(key);
    const size_t both = it == newGroups.end() ? 0 : std::min(olds.size(), it->second.size());
    for (size_t k = 0; k < both; ++k) {
      const auto& a = oldReport.records[olds[k]];
      const auto& b = newReport.records[it->second[k]];
      diff.matched.push_back({olds[k], it->second[k], Delta(StartMs(a), StartMs(b)),
                              Delta(CpuMs(a), CpuMs(b))});
    }
    diff.gone.insert(diff.gone.end(), olds.begin() + static_cast<ptrdiff_t>(both), olds.end());
  }
  for (const auto& [key, news] : newGroups) {
    const auto it = oldGroups.find(key);
    const size_t both = it == oldGroups.end() ? 0 : std::min(news.size(), it->second.size());
    diff.added.insert(diff.added.end(), news.begin() + static_cast<ptrdiff_t>(both), news.end());
  }
  std::sort(diff.gone.begin(), diff.gone.end());
  std::sort(diff.added.begin(), diff.added.end());
  std::stable_sort(diff.matched.begin(), diff.matched.end(),
                   [](const MatchedProcess& a, const MatchedProcess& b) {
                     const int64_t sa = Magnitude(a.startDelta), sb = Magnitude(b.startDelta);
                     if (sa != sb) return sa > sb;
                     return Magnitude(a.cpuDelta) > Magnitude(b.cpuDelta);
                   });
  return diff;
}

void Diff(const report::Report& oldReport, const report::Report& newReport, size_t width,
          std::ostream& out) {
  const ReportDiff diff = DiffReports(oldReport, newReport);
  auto line = [&](std::string s) {
    if (width != 0) s = FitToWidth(s, width);
    out << s << '\n';
  };
  auto startOf = [](const report::ReportRecord& r) {
    const auto s = StartMs(r);
    return s ? std::to_string(*s) + " ms" : std::string("n/a");
  };
  line("old: " + std::to_string(oldReport.records.size()) + " records, collected " +
       UtcDate(oldReport.header.collectTime));
  line("new: " + std::to_string(newReport.records.size()) + " records, collected " +
       UtcDate(newReport.header.collectTime));

  line("");
  line("new processes: " + std::to_string(diff.added.size()));
  for (size_t i : diff.added)
    line("  + start " + startOf(newReport.records[i]) + "  " + Label(newReport.records[i]));
  line("gone processes: " + std::to_string(diff.gone.size()));
  for (size_t i : diff.gone)
    line("  - start " + startOf(oldReport.records[i]) + "  " + Label(oldReport.records[i]));

  line("");
  line("in both: " + std::to_string(diff.matched.size()) + " (start ms and CPU ms, new minus old)");
  for (const MatchedProcess& m : diff.matched) {
    const auto& b = newReport.records[m.newRecord];
    line("  start " + Signed(m.startDelta) + "  cpu " + Signed(m.cpuDelta) + "  " + Label(b));
  }
  if (diff.oldUnnamed != 0 || diff.newUnnamed != 0)
    line("without image path or command line (not compared): " + std::to_string(diff.oldUnnamed) +
         " old, " + std::to_string(diff.newUnnamed) + " new");
}

namespace {

struct DiffCommandOptions {
  std::string oldFile;
  std::string newFile;
  std::optional<size_t> width;
};

}  // namespace

void AddDiffCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<DiffCommandOptions>();
  auto* command = app.add_subcommand("diff", "What changed between two reports of one machine");
  command->add_option("OLD", options->oldFile, "Earlier report")->required();
  command->add_option("NEW", options->newFile, "Later report")->required();
  AddWidthOption(*command, options->width);
  command->callback([options, &exitCode] {
    const auto a = LoadReport(options->oldFile, std::cerr);
    const auto b = LoadReport(options->newFile, std::cerr);
    if (!a || !b) return void(exitCode = kExitBadReport);
    Diff(*a, *b, WidthOrTerminal(options->width), std::cout);
  });
}

}  // namespace psp::tool
