#include "tools/psp_report/commands/show_command.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/render/headline_lines.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/record_json.h"
#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/text_table.h"
#include "tools/psp_report/text/utf8_text.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

// START and IMAGE lead, so that a narrow terminal keeps what matters.
std::vector<TableColumn> Columns() {
  const Align r = Align::kRight, l = Align::kLeft;
  return {{"START ms", r}, {"IMAGE", l},     {"PID", r},       {"PPID", r},  {"CPU ms", r},
          {"READ ops", r}, {"READ", r},      {"WRITE ops", r}, {"WRITE", r}, {"FAILURE", l},
          {"COMMAND LINE", l}};
}

std::vector<TableCell> CellsOf(const BootModel& model, size_t i) {
  const BootRecord& b = model[i];
  const report::ReportRecord& r = *b.stored;
  return {StartText(r, model.header().collectTickMs),
          b.names->shown,
          std::to_string(r.processId),
          std::to_string(r.parentProcessId),
          CpuText(r),
          TextOrNotAvailable(b.readOps(), HumanCount),
          TextOrNotAvailable(b.readBytes(), HumanBytes),
          TextOrNotAvailable(b.writeOps(), HumanCount),
          TextOrNotAvailable(b.writeBytes(), HumanBytes),
          FailureText(r),
          model.CommandLine(i)};
}

void PrintHeader(const BootModel& model, size_t width, std::ostream& out) {
  const report::ReportHeader& h = model.header();
  const BootLandmarks& landmarks = model.landmarks();
  const std::string lines[] = {
      "format version   " + std::to_string(h.formatVersion),
      "records          " + std::to_string(h.recordCount),
      "collection error " + ErrorWithName(static_cast<uint32_t>(h.collectError)),
      "collected at     " + DateText(CollectTime(h)),
      "uptime then      " + Uptime(h.collectTickMs) + " (" + std::to_string(h.collectTickMs) + " ms)",
      "booted at        " + DateText(landmarks.bootTime),
  };
  for (const std::string& line : lines) PrintLine(out, line, width);
  for (const std::string& line : CoverageLines(model.report())) PrintLine(out, line, width, TextKind::kFailure);
}

}  // namespace

void ShowJson(const std::string& path, const report::Report& report, const ShowOptions& options, std::ostream& out) {
  const BootModel model(report);
  nlohmann::ordered_json records = nlohmann::ordered_json::array();
  for (size_t i : ShownRecords(model, options)) records.push_back(RecordJson(model, i));
  const nlohmann::ordered_json doc{{"report", ReportJson(path, model)}, {"records", records}};
  out << JsonDocument(doc) << '\n';
}

void Show(const report::Report& report, const ShowOptions& options, std::ostream& out) {
  const BootModel model(report);
  PrintHeader(model, options.width, out);
  const std::vector<size_t> shown = ShownRecords(model, options);

  TextTable table(Columns());
  // Each reason a measure cannot be right, in the order first met, and how
  // many records have it.
  std::vector<std::pair<std::string, size_t>> flagged;
  auto flag = [&flagged](const std::string& why, const char* what) {
    if (why.empty()) return;
    const std::string line = why + ": that " + what + " cannot be right";
    auto it = std::find_if(flagged.begin(), flagged.end(), [&](const auto& f) { return f.first == line; });
    if (it == flagged.end()) flagged.push_back({line, 1});
    else ++it->second;
  };
  for (const size_t i : shown) {
    const report::ReportRecord& r = *model[i].stored;
    table.AddRow(CellsOf(model, i));
    flag(StartCannotBeRight(r, report.header.collectTickMs), "start");
    flag(CpuCannotBeRight(r), "time");
  }
  out << '\n';
  table.Print(out, options.width);
  PrintLine(out, std::to_string(shown.size()) + " of " + std::to_string(report.records.size()) + " records shown",
            options.width);
  for (const auto& [line, count] : flagged)
    PrintLine(out, "! " + Counted(count, "record", "records") + " with a " + line, options.width);
}

namespace {

struct ShowCommandOptions {
  std::string file;
  std::optional<size_t> width;
  ShowOptions show;
  bool json = false;
};

}  // namespace

void AddShowCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ShowCommandOptions>();
  auto* command = app.add_subcommand("show", "The header and a table of records in start order");
  command->add_option("FILE", options->file, "Report file")->required();
  const std::vector<std::pair<std::string, SortKey>> sortKeys{
      {"start", SortKey::kStart}, {"cpu", SortKey::kCpu}, {"read", SortKey::kRead}, {"write", SortKey::kWrite}};
  command->add_option("--sort", options->show.sort, "Order: start (earliest first), cpu, read or write (largest first)")
      ->type_name("KEY")
      ->transform(OneOf(sortKeys));
  command->add_option("--top", options->show.top, "Only the first N records after sorting (0: all)")
      ->type_name("N")
      ->check(CLI::Range(size_t{0}, kMaxCount));
  command->add_option("--grep", options->show.grep, "Only records whose image path or command line holds TEXT (any case)")
      ->type_name("TEXT");
  command->add_flag("--json", options->json, "As one JSON document: the report and its records, as the exports name them");
  AddWidthOption(*command, options->width);
  command->callback([options, &exitCode] {
    const auto report = LoadReportUpToFault(options->file, std::cerr, exitCode);
    if (!report) return;
    ShowOptions show = options->show;
    show.width = WidthOrTerminal(options->width);
    if (options->json)
      ShowJson(options->file, *report, show, std::cout);
    else
      Show(*report, show, std::cout);
  });
}

}  // namespace psp::tool
