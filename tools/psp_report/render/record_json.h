#pragma once
// Records and reports as JSON objects under the exports' column names
// (export_tables.h), for the --json of the commands that show one report and
// for the report's page: one name per value everywhere.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

// A column writer of export_tables.h into one JSON object (nlohmann::json,
// or ordered_json to keep the columns' order); texts printable.
template <typename Json>
class JsonObjectColumns {
 public:
  explicit JsonObjectColumns(Json& out) : out_(out) {}
  void Int(const char* name, std::optional<int64_t> v) { out_[name] = Maybe(v); }
  void UInt(const char* name, std::optional<uint64_t> v) { out_[name] = Maybe(v); }
  void Utf8(const char* name, const std::string* v) { out_[name] = v ? Json(*v) : Json(); }
  void Text(const char* name, const std::u16string* v) { out_[name] = v ? Json(ToPrintableUtf8(*v)) : Json(); }
  void Time(const char* name, std::optional<uint64_t> v) { out_[name] = v ? Json(IsoUtcMillis(*v)) : Json(); }
  void Int(const std::string& name, std::optional<int64_t> v) { Int(name.c_str(), v); }

 private:
  template <typename T>
  static Json Maybe(const std::optional<T>& v) {
    return v ? Json(*v) : Json();
  }
  Json& out_;
};

// The record's row of the records table (its index is its "record").
nlohmann::ordered_json RecordJson(const BootModel& model, size_t index);

// The report's row of the reports table: header, boot time, landmarks.
nlohmann::ordered_json ReportJson(const std::string& path, const BootModel& model);

// One JSON document, indented, with invalid UTF-8 replaced.
std::string JsonDocument(const nlohmann::ordered_json& j);

}  // namespace psp::tool
