#include "tools/psp_report/show_command.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "tools/psp_report/command_line.h"
#include "tools/psp_report/record_view.h"
#include "tools/psp_report/report_inputs.h"
#include "tools/psp_report/text_match.h"
#include "tools/psp_report/utf8_text.h"

namespace psp::tool {
namespace {

constexpr const char* kNotTaken = "n/a";

template <typename T>
std::string Or(const std::optional<T>& v, std::string (*format)(uint64_t)) {
  return v ? format(static_cast<uint64_t>(*v)) : kNotTaken;
}

std::string StartCell(const report::ReportRecord& r) {
  const auto start = StartMs(r);
  if (!start) return kNotTaken;
  return std::to_string(*start) + (HasNegativeStart(r) ? " !" : "");
}

std::string CpuCell(const report::ReportRecord& r) {
  const auto cpu = CpuMs(r);
  return cpu ? std::to_string(*cpu) : kNotTaken;
}

// The value a sort orders by; records without it come last.
std::optional<int64_t> SortValue(const report::ReportRecord& r, SortKey key) {
  auto asSigned = [](std::optional<uint64_t> v) -> std::optional<int64_t> {
    if (!v) return std::nullopt;
    return static_cast<int64_t>(std::min<uint64_t>(*v, INT64_MAX));
  };
  switch (key) {
    case SortKey::kStart:
      return StartMs(r);
    case SortKey::kCpu:
      return CpuMs(r);
    case SortKey::kRead:
      return asSigned(ReadBytes(r));
    case SortKey::kWrite:
      return asSigned(WriteBytes(r));
  }
  return std::nullopt;
}

struct Column {
  const char* title;
  bool rightAligned;
};

const Column kColumns[] = {
    {"START ms", true}, {"PID", true},     {"PPID", true},     {"CPU ms", true},
    {"READ ops", true}, {"READ", true},    {"WRITE ops", true}, {"WRITE", true},
    {"FAILURE", false}, {"IMAGE", false},  {"COMMAND LINE", false},
};
constexpr size_t kColumnCount = std::size(kColumns);

using Row = std::vector<std::string>;

Row CellsOf(const report::ReportRecord& r) {
  return {StartCell(r),
          std::to_string(r.processId),
          std::to_string(r.parentProcessId),
          CpuCell(r),
          Or(ReadOps(r), HumanCount),
          Or(ReadBytes(r), HumanBytes),
          Or(WriteOps(r), HumanCount),
          Or(WriteBytes(r), HumanBytes),
          StageWithError(r),
          ImageName(r),
          ToPrintableUtf8(r.commandLine)};
}

std::string Pad(const std::string& s, size_t width, bool right) {
  return PadToWidth(s, width, right ? Align::kRight : Align::kLeft);
}

void PrintHeader(const report::Report& report, std::ostream& out) {
  const report::ReportHeader& h = report.header;
  out << "format version   " << h.formatVersion << '\n'
      << "records          " << h.recordCount << '\n'
      << "collection error " << h.collectError << '\n'
      << "collected at     " << UtcDate(h.collectTime) << '\n'
      << "uptime then      " << Uptime(h.collectTickMs) << " (" << h.collectTickMs << " ms)\n";
}

}  // namespace

void Show(const report::Report& report, const ShowOptions& options, std::ostream& out) {
  PrintHeader(report, out);

  std::vector<const report::ReportRecord*> shown;
  for (const auto& r : report.records)
    if (options.grep.empty() || RecordMatches(r, options.grep)) shown.push_back(&r);
  const bool ascending = options.sort == SortKey::kStart;
  std::stable_sort(shown.begin(), shown.end(), [&](const auto* a, const auto* b) {
    const auto va = SortValue(*a, options.sort);
    const auto vb = SortValue(*b, options.sort);
    if (!va || !vb) return va.has_value() && !vb.has_value();
    return ascending ? *va < *vb : *va > *vb;
  });
  if (options.top != 0 && shown.size() > options.top) shown.resize(options.top);

  std::vector<Row> rows;
  rows.reserve(shown.size());
  size_t negative = 0;
  for (const auto* r : shown) {
    rows.push_back(CellsOf(*r));
    if (StartMs(*r) && HasNegativeStart(*r)) ++negative;
  }
  std::vector<size_t> widths(kColumnCount);
  for (size_t c = 0; c < kColumnCount; ++c) widths[c] = DisplayWidth(kColumns[c].title);
  for (const Row& row : rows)
    for (size_t c = 0; c + 1 < kColumnCount; ++c)
      widths[c] = std::max(widths[c], DisplayWidth(row[c]));

  auto printLine = [&](const Row& cells) {
    std::string line;
    for (size_t c = 0; c < kColumnCount; ++c) {
      if (c) line += "  ";
      line += c + 1 < kColumnCount ? Pad(cells[c], widths[c], kColumns[c].rightAligned) : cells[c];
    }
    line.erase(line.find_last_not_of(' ') + 1);
    if (options.width != 0) line = FitToWidth(line, options.width);
    out << line << '\n';
  };
  out << '\n';
  Row titles;
  for (const Column& c : kColumns) titles.push_back(c.title);
  printLine(titles);
  for (const Row& row : rows) printLine(row);
  out << shown.size() << " of " << report.records.size() << " records shown\n";
  if (negative != 0)
    out << "! " << negative << " record(s) with a negative start tick: that start cannot be right\n";
}

namespace {

struct ShowCommandOptions {
  std::string file;
  std::optional<size_t> width;
  ShowOptions show;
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
  AddWidthOption(*command, options->width);
  command->callback([options, &exitCode] {
    const auto report = LoadReport(options->file, std::cerr);
    if (!report) return void(exitCode = kExitBadReport);
    ShowOptions show = options->show;
    show.width = WidthOrTerminal(options->width);
    Show(*report, show, std::cout);
  });
}

}  // namespace psp::tool
