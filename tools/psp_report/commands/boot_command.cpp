#include "tools/psp_report/commands/boot_command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <memory>

#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/model/boot_headline.h"
#include "tools/psp_report/model/parallel_reports.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/export_tables.h"
#include "tools/psp_report/render/figures_json.h"
#include "tools/psp_report/render/headline_json.h"
#include "tools/psp_report/render/headline_lines.h"
#include "tools/psp_report/render/json_value.h"
#include "tools/psp_report/render/record_json.h"
#include "tools/psp_report/text/text_table.h"
#include "tools/psp_report/text/utf8_text.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

nlohmann::ordered_json IsoMillisOrNull(const std::optional<uint64_t>& fileTime) {
  return fileTime ? nlohmann::ordered_json(IsoUtcMillis(*fileTime)) : nlohmann::ordered_json();
}

nlohmann::ordered_json OrNull(const std::optional<int64_t>& v) { return JsonOrNull<nlohmann::ordered_json>(v); }

std::string Dump(const nlohmann::ordered_json& j) {
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

void PrintBoot(const std::string& path, const report::Report& report, size_t width, std::ostream& out) {
  const BootModel model(report);
  const BootLandmarks& b = model.landmarks();
  auto line = [&](const std::string& s) { PrintLine(out, s, width); };
  line(PrintableFromBytes(path));
  for (const KindedText& s : HeadlineLines(model, FindBootHeadline(model))) PrintLine(out, s.text, width, s.kind);
  out << '\n';
  line("booted at     " + DateText(b.bootTime));
  line("collected at  " + DateText(CollectTime(report.header)) + ", uptime " + Uptime(report.header.collectTickMs));
  out << '\n';

  // In the order they came up on this machine, each gap to the one before in
  // time; those that did not start last.
  TextTable table({{"LANDMARK", Align::kLeft}, {"START ms", Align::kRight}, {"GAP ms", Align::kRight},
                   {"PID", Align::kRight}});
  std::optional<int64_t> previous;
  for (size_t k : LandmarksInTimeOrder(b)) {
    const Landmark& mark = b.landmarks[k];
    std::string gap;
    if (mark.startMs && previous) gap = SignedText(*mark.startMs - *previous);
    table.AddRow({std::string(kLandmarkImages[k]), NumberOrNotAvailable(mark.startMs), gap,
                  mark.record ? std::to_string(report.records[*mark.record].processId) : ""});
    if (mark.startMs) previous = mark.startMs;
  }
  auto apart = [&](const std::string& what, const Landmark& m) {
    table.AddRow({what + (m.record ? " (" + ImageName(report.records[*m.record]) + ")" : std::string()),
                  NumberOrNotAvailable(m.startMs), "", m.record ? std::to_string(report.records[*m.record].processId) : ""});
  };
  apart(kLastStartName, b.lastStart);
  if (b.collector.record) apart("collector", b.collector);
  table.Print(out, width);
  out << '\n';
  line(Counted(b.processes, "record", "records") + ", " + std::to_string(b.failedRecords) + " with a failure stage");
}

void PrintBootJson(const std::string& path, const report::Report& report, std::ostream& out) {
  const BootModel model(report);
  const BootLandmarks& b = model.landmarks();
  auto imageOf = [&](const Landmark& m) { return m.record ? model[*m.record].names->shown : ""; };
  auto processId = [&](const Landmark& m) {
    return m.record ? nlohmann::ordered_json(report.records[*m.record].processId) : nlohmann::ordered_json();
  };
  // The report's row of the reports table (its header, recordCount,
  // failedRecords, smssStartMs, ..., lastStartMs), then who each landmark is.
  nlohmann::ordered_json j = ReportJson(path, model);
  j["headline"] = HeadlineJson(model, FindBootHeadline(model));
  for (size_t k = 0; k < kLandmarkImages.size(); ++k) {
    const std::string column = LandmarkColumn(k);  // "smssStartMs"
    j[column.substr(0, column.size() - 7) + "ProcessId"] = processId(b.landmarks[k]);
  }
  j["lastStartImage"] = imageOf(b.lastStart);
  j["lastStartProcessId"] = processId(b.lastStart);
  // The collecting program's own record, kept out of the landmarks above.
  j["collectorStartMs"] = OrNull(b.collector.startMs);
  j["collectorImage"] = b.collector.record ? nlohmann::ordered_json(imageOf(b.collector)) : nlohmann::ordered_json();
  j["collectorProcessId"] = processId(b.collector);
  out << Dump(j) << '\n';
}

void PrintBootStatistics(const BootStatistics& statistics, size_t width, std::ostream& out) {
  const uint64_t reports = statistics.reports();
  PrintLine(out, Counted(reports, "report", "reports"), width);
  if (const uint64_t failed = statistics.failedCollections(); failed != 0)
    PrintLine(out, Counted(failed, "report", "reports") + " of a collection that failed (counted below with what they hold)",
              width, TextKind::kFailure);
  out << '\n';
  TextTable table({{"LANDMARK", Align::kLeft}, {"REPORTS", Align::kRight}, {"P50", Align::kRight},
                   {"P90", Align::kRight}, {"MAX", Align::kRight}});
  auto row = [&](const std::string& what, const BootStatistics::Spread& s) {
    table.AddRow({what, std::to_string(s.values.count()), QuantileText(s.values, 0.5), QuantileText(s.values, 0.9),
                  NumberOrNotAvailable(s.max)});
  };
  for (size_t k = 0; k < kLandmarkImages.size(); ++k) row(std::string(kLandmarkImages[k]) + " start ms", statistics.landmarks()[k]);
  row(std::string(kLastStartName) + " ms", statistics.lastStart());
  row("records", statistics.processes());
  row(std::string(kFailedRecordsName), statistics.failedRecords());
  table.Print(out, width);
  PrintLine(out, "REPORTS: those that have it; P50 (the median) and P90 by nearest rank; ~ marks values binned to within 0.4%",
            width);

  out << '\n';
  PrintLine(out, "latest explorer.exe starts:", width);
  TextTable latest({{"START ms", Align::kRight}, {"BOOTED AT", Align::kLeft}, {"FILE", Align::kLeft}});
  for (const BootStatistics::ExplorerStart& e : statistics.latestExplorerStarts())
    latest.AddRow({std::to_string(e.startMs), DateText(e.bootTime), e.file});
  latest.Print(out, width);
}

void PrintBootStatisticsJson(const BootStatistics& statistics, std::ostream& out) {
  nlohmann::ordered_json landmarks = nlohmann::ordered_json::array();
  for (size_t k = 0; k < kLandmarkImages.size(); ++k) {
    nlohmann::ordered_json j{{"image", std::string(kLandmarkImages[k])}};
    j.update(SpreadJson(statistics.landmarks()[k]));
    landmarks.push_back(std::move(j));
  }
  nlohmann::ordered_json latest = nlohmann::ordered_json::array();
  for (const BootStatistics::ExplorerStart& e : statistics.latestExplorerStarts())
    latest.push_back({{"file", e.file}, {"explorerStartMs", e.startMs}, {"bootTimeUtc", IsoMillisOrNull(e.bootTime)}});
  const nlohmann::ordered_json j{
      {"reports", statistics.reports()},
      {"failedCollections", statistics.failedCollections()},
      {"landmarksMs", landmarks},
      {"lastStartMs", SpreadJson(statistics.lastStart())},
      {"recordCount", SpreadJson(statistics.processes())},
      {"failedRecords", SpreadJson(statistics.failedRecords())},
      {"latestExplorerStarts", latest},
  };
  out << Dump(j) << '\n';
}

namespace {

struct BootCommandOptions {
  std::vector<std::string> files;
  bool json = false;
  std::optional<size_t> width;
};

}  // namespace

void AddBootCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<BootCommandOptions>();
  auto* command = app.add_subcommand(
      "boot", "The landmarks of start-up: boot time, when each start-up program started (over many reports: their spread)");
  command->add_option("FILE", options->files, "Report files or folders of them")->required();
  command->add_flag("--json", options->json, "As JSON");
  AddWidthOption(*command, options->width);
  command->callback([options, &exitCode] {
    const std::vector<std::string> paths = ExpandInputs(options->files, std::cerr);
    const size_t width = WidthOrTerminal(options->width);
    if (paths.size() == 1 && options->files.size() == 1 && paths[0] == options->files[0]) {
      const auto report = LoadReportUpToFault(paths[0], std::cerr, exitCode);
      if (!report) return;
      if (options->json)
        PrintBootJson(paths[0], *report, std::cout);
      else
        PrintBoot(paths[0], *report, width, std::cout);
      return;
    }
    BootStatistics statistics;
    PerWorker<ImageNameCache> names;
    struct Part {
      BootStatistics statistics;
      ImageNameCache* names;
    };
    exitCode = ForEachReportInOrder<Part>(
        paths, std::cerr, [&] { return Part{BootStatistics(), &names.Mine()}; },
        [](Part& part, const std::string& path, const report::Report& r) {
          part.statistics.Add(path, BootModel(r, *part.names).landmarks());
        },
        [&](Part& part) { statistics.Merge(part.statistics); });
    if (options->json)
      PrintBootStatisticsJson(statistics, std::cout);
    else
      PrintBootStatistics(statistics, width, std::cout);
  });
}

}  // namespace psp::tool
