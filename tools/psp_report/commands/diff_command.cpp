#include "tools/psp_report/commands/diff_command.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/render/export_tables.h"
#include "tools/psp_report/render/record_json.h"
#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/model/saturating.h"
#include "tools/psp_report/render/headline_lines.h"
#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/text_table.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Whether s holds a GUID at at: 8-4-4-4-12 hex digits.
bool GuidAt(std::string_view s, size_t at) {
  static constexpr size_t kGroups[] = {8, 4, 4, 4, 12};
  for (size_t g = 0; g < std::size(kGroups); ++g) {
    for (size_t k = 0; k < kGroups[g]; ++k, ++at)
      if (at >= s.size() || !IsHex(s[at])) return false;
    if (g + 1 < std::size(kGroups) && (at >= s.size() || s[at++] != '-')) return false;
  }
  return true;
}
constexpr size_t kGuidLength = 36;

std::string ImageKey(const report::ReportRecord& r) { return FoldCase(ToUtf8(r.imagePath)); }

bool Unnamed(const report::ReportRecord& r) { return r.imagePath.empty() && r.commandLine.empty(); }

std::optional<int64_t> Delta(std::optional<int64_t> a, std::optional<int64_t> b) {
  if (!a || !b) return std::nullopt;
  return SaturatingSub(*b, *a);
}

// How large a change is, for ordering; an absent one comes last.
int64_t ChangeSize(const std::optional<int64_t>& d) {
  if (!d) return -1;
  return *d == INT64_MIN ? INT64_MAX : (*d < 0 ? -*d : *d);
}

std::string Signed(const std::optional<int64_t>& d) {
  if (!d) return "n/a";
  return (*d > 0 ? "+" : "") + std::to_string(*d);
}

// Records of one report that are still to be matched, by a key, each list in
// start order (records without a start last).
using Groups = std::map<std::string, std::vector<size_t>>;

Groups GroupBy(const report::Report& report, const std::vector<size_t>& records,
               std::string (*key)(const report::ReportRecord&)) {
  Groups groups;
  for (size_t i : records) groups[key(report.records[i])].push_back(i);
  for (auto& [k, list] : groups)
    std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) {
      const auto sa = StartMs(report.records[a]), sb = StartMs(report.records[b]);
      return sa && (!sb || *sa < *sb);
    });
  return groups;
}

std::string ExactKey(const report::ReportRecord& r) {
  return ImageKey(r) + '\0' + NormalisedCommandLine(r.commandLine);
}

// Pairs the records of equal keys in start order; what is left stays in
// oldLeft and newLeft.
void Pair(const report::Report& oldReport, const report::Report& newReport, std::vector<size_t>& oldLeft,
          std::vector<size_t>& newLeft, std::string (*key)(const report::ReportRecord&), ReportDiff& diff) {
  const Groups olds = GroupBy(oldReport, oldLeft, key);
  Groups news = GroupBy(newReport, newLeft, key);
  oldLeft.clear();
  for (const auto& [k, oldList] : olds) {
    std::vector<size_t>& newList = news[k];
    const size_t both = std::min(oldList.size(), newList.size());
    for (size_t n = 0; n < both; ++n) {
      const auto& a = oldReport.records[oldList[n]];
      const auto& b = newReport.records[newList[n]];
      diff.matched.push_back({oldList[n], newList[n], Delta(StartMs(a), StartMs(b)), Delta(CpuMs(a), CpuMs(b))});
    }
    oldLeft.insert(oldLeft.end(), oldList.begin() + static_cast<ptrdiff_t>(both), oldList.end());
    newList.erase(newList.begin(), newList.begin() + static_cast<ptrdiff_t>(both));
  }
  newLeft.clear();
  for (const auto& [k, newList] : news) newLeft.insert(newLeft.end(), newList.begin(), newList.end());
}

std::vector<size_t> Named(const report::Report& report, size_t& unnamed) {
  std::vector<size_t> named;
  for (size_t i = 0; i < report.records.size(); ++i) {
    if (Unnamed(report.records[i]))
      ++unnamed;
    else
      named.push_back(i);
  }
  return named;
}

std::optional<int64_t> TotalCpu(const report::Report& report) {
  std::optional<int64_t> total;
  for (const auto& r : report.records)
    if (const auto cpu = CpuMs(r)) total = SaturatingAdd(total.value_or(0), *cpu);
  return total;
}

}  // namespace

std::string NormalisedCommandLine(std::u16string_view commandLine) {
  const std::string folded = FoldCase(ToUtf8(commandLine));
  std::string out;
  out.reserve(folded.size());
  for (size_t i = 0; i < folded.size();) {
    const char c = folded[i];
    if (GuidAt(folded, i)) {
      i += kGuidLength;
    } else if (c == '"' || c == '{' || c == '}' || (c >= '0' && c <= '9')) {
      ++i;
    } else if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
      ++i;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int64_t LargestChange(const MatchedProcess& m) { return std::max(ChangeSize(m.startDelta), ChangeSize(m.cpuDelta)); }

ReportDiff DiffReports(const report::Report& oldReport, const report::Report& newReport) {
  ReportDiff diff;
  std::vector<size_t> oldLeft = Named(oldReport, diff.oldUnnamed);
  std::vector<size_t> newLeft = Named(newReport, diff.newUnnamed);
  Pair(oldReport, newReport, oldLeft, newLeft, ExactKey, diff);
  Pair(oldReport, newReport, oldLeft, newLeft, ImageKey, diff);
  diff.gone = std::move(oldLeft);
  diff.added = std::move(newLeft);
  std::sort(diff.gone.begin(), diff.gone.end());
  std::sort(diff.added.begin(), diff.added.end());
  std::stable_sort(diff.matched.begin(), diff.matched.end(), [](const MatchedProcess& a, const MatchedProcess& b) {
    const int64_t la = LargestChange(a), lb = LargestChange(b);
    if (la != lb) return la > lb;
    return a.newRecord < b.newRecord;
  });
  return diff;
}

void Diff(const report::Report& oldReport, const report::Report& newReport, const DiffOptions& options,
          std::ostream& out) {
  const ReportDiff diff = DiffReports(oldReport, newReport);
  const BootLandmarks oldMarks = FindBootLandmarks(oldReport), newMarks = FindBootLandmarks(newReport);
  auto line = [&](const std::string& s) { PrintLine(out, s, options.width); };
  auto when = [](const report::Report& r, const BootLandmarks& marks) {
    return "collected " + DateText(CollectTime(r.header)) + ", booted " + DateText(marks.bootTime);
  };
  line("old: " + when(oldReport, oldMarks));
  line("new: " + when(newReport, newMarks));
  for (const auto& [which, r] : {std::pair{"old", &oldReport}, std::pair{"new", &newReport}})
    if (const std::string failure = CollectionFailure(r->header); !failure.empty()) line(std::string(which) + ": " + failure);
  out << '\n';

  TextTable headline({{"", Align::kLeft}, {"OLD", Align::kRight}, {"NEW", Align::kRight}, {"CHANGE", Align::kRight}});
  auto compare = [&](const std::string& what, std::optional<int64_t> a, std::optional<int64_t> b) {
    const auto change = Delta(a, b);
    headline.AddRow({what, NumberText(a), NumberText(b), change ? Signed(change) : ""});
  };
  for (size_t k = 0; k < kLandmarkImages.size(); ++k)
    compare(std::string(kLandmarkImages[k]) + " start ms", oldMarks.landmarks[k].startMs,
            newMarks.landmarks[k].startMs);
  compare(std::string(kLastStartName) + " ms", oldMarks.lastStart.startMs, newMarks.lastStart.startMs);
  compare("processes", static_cast<int64_t>(oldMarks.processes), static_cast<int64_t>(newMarks.processes));
  compare(std::string(kFailedRecordsName), static_cast<int64_t>(oldMarks.failedRecords),
          static_cast<int64_t>(newMarks.failedRecords));
  compare("total CPU ms", TotalCpu(oldReport), TotalCpu(newReport));
  headline.Print(out, options.width);

  auto listed = [&](const char* title, const char* mark, const report::Report& r, const std::vector<size_t>& list) {
    out << '\n';
    line(std::string(title) + ": " + std::to_string(list.size()));
    if (list.empty()) return;
    TextTable table({{"", Align::kLeft}, {"START ms", Align::kRight}, {"CPU ms", Align::kRight},
                     {"PID", Align::kRight}, {"IMAGE", Align::kLeft}, {"COMMAND LINE", Align::kLeft}});
    for (size_t i : list)
      table.AddRow({mark, NumberText(StartMs(r.records[i])), CpuText(r.records[i]),
                    std::to_string(r.records[i].processId), ImageName(r.records[i]),
                    ToPrintableUtf8(r.records[i].commandLine)});
    table.Print(out, options.width);
  };
  listed("new processes", "+", newReport, diff.added);
  listed("gone processes", "-", oldReport, diff.gone);

  std::vector<const MatchedProcess*> changed;
  for (const MatchedProcess& m : diff.matched)
    if (LargestChange(m) >= options.minDeltaMs) changed.push_back(&m);
  const size_t changedCount = changed.size();
  if (options.top != 0 && changed.size() > options.top) changed.resize(options.top);
  out << '\n';
  line("changed: " + std::to_string(changedCount) + " of " + std::to_string(diff.matched.size()) +
       " processes in both by " + std::to_string(options.minDeltaMs) + " ms or more" +
       (changed.size() < changedCount ? ", the largest " + std::to_string(changed.size()) + " shown" : "") +
       " (new minus old)");
  if (!changed.empty()) {
    TextTable table({{"START ms", Align::kRight}, {"CHANGE", Align::kRight}, {"CPU ms", Align::kRight},
                     {"CHANGE", Align::kRight}, {"IMAGE", Align::kLeft}, {"COMMAND LINE", Align::kLeft}});
    for (const MatchedProcess* m : changed) {
      const auto& b = newReport.records[m->newRecord];
      table.AddRow({NumberText(StartMs(b)), Signed(m->startDelta), NumberText(CpuMs(b)), Signed(m->cpuDelta),
                    ImageName(b), ToPrintableUtf8(b.commandLine)});
    }
    table.Print(out, options.width);
  }
  if (diff.oldUnnamed != 0 || diff.newUnnamed != 0) {
    out << '\n';
    line("without image path or command line (not compared): " + std::to_string(diff.oldUnnamed) + " old, " +
         std::to_string(diff.newUnnamed) + " new");
  }
}

void DiffJson(const std::string& oldPath, const report::Report& oldReport, const std::string& newPath,
              const report::Report& newReport, const DiffOptions& options, std::ostream& out) {
  using Json = nlohmann::ordered_json;
  const ReportDiff diff = DiffReports(oldReport, newReport);
  const BootLandmarks oldMarks = FindBootLandmarks(oldReport), newMarks = FindBootLandmarks(newReport);
  auto orNull = [](const std::optional<int64_t>& v) { return v ? Json(*v) : Json(); };
  Json figures = Json::array();
  auto compare = [&](const std::string& column, std::optional<int64_t> a, std::optional<int64_t> b) {
    figures.push_back({{"column", column}, {"old", orNull(a)}, {"new", orNull(b)}, {"change", orNull(Delta(a, b))}});
  };
  for (size_t k = 0; k < kLandmarkImages.size(); ++k)
    compare(LandmarkColumn(k), oldMarks.landmarks[k].startMs, newMarks.landmarks[k].startMs);
  compare("lastStartMs", oldMarks.lastStart.startMs, newMarks.lastStart.startMs);
  compare("recordCount", static_cast<int64_t>(oldMarks.processes), static_cast<int64_t>(newMarks.processes));
  compare("failedRecords", static_cast<int64_t>(oldMarks.failedRecords), static_cast<int64_t>(newMarks.failedRecords));
  compare("cpuTimeMs", TotalCpu(oldReport), TotalCpu(newReport));
  ImageNameCache names;
  auto records = [&](const report::Report& r, const std::vector<size_t>& list) {
    Json rows = Json::array();
    for (size_t i : list) rows.push_back(RecordJson(i, r.records[i], names));
    return rows;
  };
  Json changed = Json::array();
  for (const MatchedProcess& m : diff.matched) {
    if (LargestChange(m) < options.minDeltaMs) continue;
    if (options.top != 0 && changed.size() == options.top) break;
    Json j{{"oldRecord", m.oldRecord}, {"startTickMsChange", orNull(m.startDelta)}, {"cpuTimeMsChange", orNull(m.cpuDelta)}};
    j.update(RecordJson(m.newRecord, newReport.records[m.newRecord], names));
    changed.push_back(std::move(j));
  }
  out << JsonDocument({{"old", ReportJson(oldPath, oldReport)},
                       {"new", ReportJson(newPath, newReport)},
                       {"figures", figures},
                       {"added", records(newReport, diff.added)},
                       {"gone", records(oldReport, diff.gone)},
                       {"changed", changed},
                       {"matched", diff.matched.size()},
                       {"oldUnnamed", diff.oldUnnamed},
                       {"newUnnamed", diff.newUnnamed}})
      << '\n';
}

namespace {

struct DiffCommandOptions {
  std::string oldFile;
  std::string newFile;
  std::optional<size_t> width;
  DiffOptions diff;
  bool json = false;
};

}  // namespace

void AddDiffCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<DiffCommandOptions>();
  auto* command = app.add_subcommand("diff", "What changed between two reports of one machine");
  command->add_option("OLD", options->oldFile, "Earlier report")->required();
  command->add_option("NEW", options->newFile, "Later report")->required();
  command->add_option("--min-delta", options->diff.minDeltaMs,
                      "List processes in both whose start or CPU changed by at least MS (default 1)")
      ->type_name("MS")
      ->check(CLI::Range(int64_t{0}, int64_t{kMaxCount}));
  command->add_option("--top", options->diff.top, "List only the N largest changes (0: all)")
      ->type_name("N")
      ->check(CLI::Range(size_t{0}, kMaxCount));
  command->add_flag("--json", options->json,
                    "As one JSON document: the figures of both, new, gone and changed processes as the exports name them");
  AddWidthOption(*command, options->width);
  command->callback([options, &exitCode] {
    const auto a = LoadReportUpToFault(options->oldFile, std::cerr, exitCode);
    const auto b = LoadReportUpToFault(options->newFile, std::cerr, exitCode);
    if (!a || !b) return;
    DiffOptions diff = options->diff;
    diff.width = WidthOrTerminal(options->width);
    if (options->json)
      DiffJson(options->oldFile, *a, options->newFile, *b, diff, std::cout);
    else
      Diff(*a, *b, diff, std::cout);
  });
}

}  // namespace psp::tool
