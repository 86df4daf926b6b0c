#include "tools/psp_report/export_command.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/psp_report/record_view.h"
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

// The one list of columns both formats write, in this order.
std::vector<Field> FieldsOf(const std::string& file, const report::Report& report, size_t index,
                            bool printableText) {
  const report::ReportHeader& h = report.header;
  const report::ReportRecord& r = report.records[index];
  auto text = [&](const std::u16string& s) -> Value {
    return printableText ? ToPrintableUtf8(s) : ToUtf8(s);
  };
  return {
      {"file", PrintableFromBytes(file)},
      {"formatVersion", uint64_t{h.formatVersion}},
      {"recordCount", uint64_t{h.recordCount}},
      {"collectError", int64_t{h.collectError}},
      {"collectTickMs", h.collectTickMs},
      {"collectTime", h.collectTime},
      {"collectTimeUtc", IsoUtc(h.collectTime)},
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

nlohmann::ordered_json ToJson(const Value& v) {
  struct Visit {
    nlohmann::ordered_json operator()(std::monostate) const { return nullptr; }
    nlohmann::ordered_json operator()(int64_t x) const { return x; }
    nlohmann::ordered_json operator()(uint64_t x) const { return x; }
    nlohmann::ordered_json operator()(const std::string& x) const { return x; }
  };
  return std::visit(Visit{}, v);
}

void AppendCsvText(std::string_view s, std::string& line) {
  line.push_back('"');
  for (char c : s) {
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

}  // namespace

void WriteJsonLines(const std::string& path, const report::Report& report, std::ostream& out) {
  for (size_t i = 0; i < report.records.size(); ++i) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (Field& f : FieldsOf(path, report, i, false)) object[f.name] = ToJson(f.value);
    // The texts are valid UTF-8 already; replace guards the dump all the same.
    out << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  }
}

void WriteCsvHeader(std::ostream& out) {
  report::Report sample;
  sample.records.emplace_back();
  std::string line;
  for (const Field& f : FieldsOf("", sample, 0, true)) {
    if (!line.empty()) line.push_back(',');
    line += f.name;
  }
  out << line << '\n';
}

void WriteCsvRows(const std::string& path, const report::Report& report, std::ostream& out) {
  std::string line;
  for (size_t i = 0; i < report.records.size(); ++i) {
    line.clear();
    bool first = true;
    for (const Field& f : FieldsOf(path, report, i, true)) {
      if (!first) line.push_back(',');
      first = false;
      if (const auto* n = std::get_if<int64_t>(&f.value)) line += std::to_string(*n);
      else if (const auto* u = std::get_if<uint64_t>(&f.value)) line += std::to_string(*u);
      else if (const auto* s = std::get_if<std::string>(&f.value)) AppendCsvText(*s, line);
    }
    out << line << '\n';
  }
}

}  // namespace psp::tool
