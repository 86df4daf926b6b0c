#include "tools/psp_report/export_command.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/psp_report/command_line.h"
#include "tools/psp_report/record_view.h"
#include "tools/psp_report/report_inputs.h"
#include "tools/psp_report/utf8_text.h"

namespace psp::tool {
namespace {

// One output field: a number, text, or nothing (null / empty).
using Value = std::variant<std::monostate, int64_t, uint64_t, std::string>;

template <typename T>
Value Maybe(const std::optional<T>& v) {
  if (!v) return std::monostate{};
  return *v;
}

struct Field {
  const char* name;
  Value value;
};

// The columns both formats write, in this order: the report's own, the same
// for each of its records, then the record's.
std::vector<Field> HeaderFields(const std::string& file, const report::Report& report) {
  const report::ReportHeader& h = report.header;
  return {
      {"file", PrintableFromBytes(file)},
      {"formatVersion", uint64_t{h.formatVersion}},
      {"recordCount", uint64_t{h.recordCount}},
      {"collectError", int64_t{h.collectError}},
      {"collectTickMs", h.collectTickMs},
      {"collectTime", h.collectTime},
      {"collectTimeUtc", IsoUtc(h.collectTime)},
  };
}

std::vector<Field> RecordFields(const report::Report& report, size_t index, bool printableText) {
  const report::ReportRecord& r = report.records[index];
  auto text = [&](const std::u16string& s) -> Value {
    return printableText ? ToPrintableUtf8(s) : ToUtf8(s);
  };
  return {
      {"record", uint64_t{index}},
      {"processId", uint64_t{r.processId}},
      {"parentProcessId", uint64_t{r.parentProcessId}},
      {"failureStage", uint64_t{r.failureStage}},
      {"failureStageName", StageName(r.failureStage)},
      {"lastError", uint64_t{r.lastError}},
      {"startTickMs", Maybe(StartMs(r))},
      {"cpuTimeMs", Maybe(CpuMs(r))},
      {"readOperations", Maybe(ReadOps(r))},
      {"writeOperations", Maybe(WriteOps(r))},
      {"readBytes", Maybe(ReadBytes(r))},
      {"writeBytes", Maybe(WriteBytes(r))},
      {"serviceStartTime", r.serviceStartTime},
      {"serviceExtra", r.serviceExtra},
      {"imageName", ImageName(r)},
      {"imagePath", text(r.imagePath)},
      {"commandLine", text(r.commandLine)},
  };
}

using AppendValue = void (*)(const Value&, std::string&);

// name:value pairs (JSON) or values (CSV), comma-separated; afterOthers puts
// a comma before the first one too.
void AppendFields(const std::vector<Field>& fields, bool named, AppendValue append, bool afterOthers,
                  std::string& line) {
  for (const Field& f : fields) {
    if (afterOthers) line.push_back(',');
    afterOthers = true;
    if (named) {
      line.push_back('"');
      line.append(f.name);
      line.append("\":", 2);
    }
    append(f.value, line);
  }
}

// Numbers as they are, null for nothing, texts escaped by nlohmann-json (which
// writes control characters as \u00XX).
void AppendJsonValue(const Value& v, std::string& line) {
  if (std::holds_alternative<std::monostate>(v)) line += "null";
  else if (const auto* n = std::get_if<int64_t>(&v)) line += std::to_string(*n);
  else if (const auto* u = std::get_if<uint64_t>(&v)) line += std::to_string(*u);
  else
    // The texts are valid UTF-8 already; replace guards the dump all the same.
    line += nlohmann::json(std::get<std::string>(v)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AppendCsvText(std::string_view s, std::string& line) {
  line.push_back('"');
  for (char c : s) {
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

void AppendCsvValue(const Value& v, std::string& line) {
  if (const auto* n = std::get_if<int64_t>(&v)) line += std::to_string(*n);
  else if (const auto* u = std::get_if<uint64_t>(&v)) line += std::to_string(*u);
  else if (const auto* s = std::get_if<std::string>(&v)) AppendCsvText(*s, line);
}

}  // namespace

void WriteJsonLines(const std::string& path, const report::Report& report, std::ostream& out) {
  std::string head(1, '{');
  AppendFields(HeaderFields(path, report), true, AppendJsonValue, false, head);
  std::string line;
  for (size_t i = 0; i < report.records.size(); ++i) {
    line = head;
    AppendFields(RecordFields(report, i, false), true, AppendJsonValue, true, line);
    line.push_back('}');
    out << line << '\n';
  }
}

void WriteCsvHeader(std::ostream& out) {
  report::Report sample;
  sample.records.emplace_back();
  std::string line;
  for (const auto& fields : {HeaderFields("", sample), RecordFields(sample, 0, true)})
    for (const Field& f : fields) {
      if (!line.empty()) line.push_back(',');
      line += f.name;
    }
  out << line << '\n';
}

void WriteCsvRows(const std::string& path, const report::Report& report, std::ostream& out) {
  std::string head;
  AppendFields(HeaderFields(path, report), false, AppendCsvValue, false, head);
  std::string line;
  for (size_t i = 0; i < report.records.size(); ++i) {
    line = head;
    AppendFields(RecordFields(report, i, true), false, AppendCsvValue, true, line);
    out << line << '\n';
  }
}

namespace {

struct ExportCommandOptions {
  std::vector<std::string> files;
};

}  // namespace

void AddJsonCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ExportCommandOptions>();
  auto* command = app.add_subcommand("json", "Every record as JSON Lines, with its header fields");
  command->add_option("FILE", options->files, "Report files or folders of them")->required();
  command->callback([options, &exitCode] {
    exitCode = ForEachReport(ExpandInputs(options->files, std::cerr), std::cerr,
                             [](const std::string& path, const report::Report& r) { WriteJsonLines(path, r, std::cout); });
  });
}

void AddCsvCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ExportCommandOptions>();
  auto* command = app.add_subcommand("csv", "Every record as CSV, with its header fields");
  command->add_option("FILE", options->files, "Report files or folders of them")->required();
  command->callback([options, &exitCode] {
    WriteCsvHeader(std::cout);
    exitCode = ForEachReport(ExpandInputs(options->files, std::cerr), std::cerr,
                             [](const std::string& path, const report::Report& r) { WriteCsvRows(path, r, std::cout); });
  });
}

}  // namespace psp::tool
