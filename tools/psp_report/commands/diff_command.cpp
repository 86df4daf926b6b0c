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
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/model/saturating.h"
#include "tools/psp_report/render/headline_lines.h"
#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/text_table.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

KindedText Signed(const std::optional<int64_t>& d) {
  if (!d) return NumberOrNotAvailable(d);
  return {SignedText(*d)};
}

std::optional<int64_t> TotalCpu(const BootModel& model) {
  std::optional<int64_t> total;
  for (const BootRecord& r : model.records())
    if (r.cpuMs()) total = SaturatingAdd(total.value_or(0), *r.cpuMs());
  return total;
}

}  // namespace

void Diff(const report::Report& oldReport, const report::Report& newReport, const DiffOptions& options,
          std::ostream& out) {
  const BootModel oldModel(oldReport), newModel(newReport);
  const ReportDiff diff = DiffReports(oldModel, newModel);
  const BootLandmarks &oldMarks = oldModel.landmarks(), &newMarks = newModel.landmarks();
  auto line = [&](const std::string& s) { PrintLine(out, s, options.width); };
  auto when = [](const report::Report& r, const BootLandmarks& marks) {
    return "collected " + DateText(CollectTime(r.header)) + ", booted " + DateText(marks.bootTime);
  };
  line("old: " + when(oldReport, oldMarks));
  line("new: " + when(newReport, newMarks));
  for (const auto& [which, r] : {std::pair{"old", &oldReport}, std::pair{"new", &newReport}}) {
    if (const std::string failure = CollectionFailure(r->header); !failure.empty()) line(std::string(which) + ": " + failure);
    for (const std::string& coverage : CoverageLines(*r)) line(std::string(which) + ": " + coverage);
  }
  out << '\n';

  TextTable headline({{"", Align::kLeft}, {"OLD", Align::kRight}, {"NEW", Align::kRight}, {"CHANGE", Align::kRight}});
  auto compare = [&](const std::string& what, std::optional<int64_t> a, std::optional<int64_t> b) {
    const auto change = Delta(a, b);
    headline.AddRow({what, NumberOrNotAvailable(a), NumberOrNotAvailable(b), change ? TableCell(Signed(change)) : TableCell()});
  };
  for (size_t k = 0; k < kLandmarkImages.size(); ++k)
    compare(std::string(kLandmarkImages[k]) + " start ms", oldMarks.landmarks[k].startMs,
            newMarks.landmarks[k].startMs);
  compare(std::string(kLastStartName) + " ms", oldMarks.lastStart.startMs, newMarks.lastStart.startMs);
  compare("processes", static_cast<int64_t>(oldMarks.processes), static_cast<int64_t>(newMarks.processes));
  compare(std::string(kFailedRecordsName), static_cast<int64_t>(oldMarks.failedRecords),
          static_cast<int64_t>(newMarks.failedRecords));
  compare("total CPU ms", TotalCpu(oldModel), TotalCpu(newModel));
  headline.Print(out, options.width);

  auto listed = [&](const char* title, const char* mark, const BootModel& model, const std::vector<size_t>& list) {
    out << '\n';
    line(std::string(title) + ": " + std::to_string(list.size()));
    if (list.empty()) return;
    TextTable table({{"", Align::kLeft}, {"START ms", Align::kRight}, {"CPU ms", Align::kRight},
                     {"PID", Align::kRight}, {"IMAGE", Align::kLeft}, {"COMMAND LINE", Align::kLeft}});
    for (size_t i : list)
      table.AddRow({mark, NumberOrNotAvailable(model[i].startMs()), CpuText(*model[i].stored),
                    std::to_string(model[i].stored->processId), model[i].names->shown, model.CommandLine(i)});
    table.Print(out, options.width);
  };
  listed("new processes", "+", newModel, diff.added);
  listed("gone processes", "-", oldModel, diff.gone);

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
      const BootRecord& b = newModel[m->newRecord];
      table.AddRow({NumberOrNotAvailable(b.startMs()), Signed(m->startDelta), NumberOrNotAvailable(b.cpuMs()), Signed(m->cpuDelta),
                    b.names->shown, newModel.CommandLine(m->newRecord)});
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
  const BootModel oldModel(oldReport), newModel(newReport);
  using Json = nlohmann::ordered_json;
  const ReportDiff diff = DiffReports(oldModel, newModel);
  const BootLandmarks &oldMarks = oldModel.landmarks(), &newMarks = newModel.landmarks();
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
  compare("cpuTimeMs", TotalCpu(oldModel), TotalCpu(newModel));
  auto records = [&](const BootModel& model, const std::vector<size_t>& list) {
    Json rows = Json::array();
    for (size_t i : list) rows.push_back(RecordJson(model, i));
    return rows;
  };
  Json changed = Json::array();
  for (const MatchedProcess& m : diff.matched) {
    if (LargestChange(m) < options.minDeltaMs) continue;
    if (options.top != 0 && changed.size() == options.top) break;
    Json j{{"oldRecord", m.oldRecord}, {"startTickMsChange", orNull(m.startDelta)}, {"cpuTimeMsChange", orNull(m.cpuDelta)}};
    j.update(RecordJson(newModel, m.newRecord));
    changed.push_back(std::move(j));
  }
  out << JsonDocument({{"old", ReportJson(oldPath, oldModel)},
                       {"new", ReportJson(newPath, newModel)},
                       {"figures", figures},
                       {"added", records(newModel, diff.added)},
                       {"gone", records(oldModel, diff.gone)},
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
