#pragma once
// Records and reports as JSON objects under the exports' column names
// (export_tables.h), for the --json of the commands that show one report and
// for the report's page: one name per value everywhere.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

// A column writer of export_tables.h into JSON, its values as the exports
// write them, texts printable; Derived::Put(name, value) places each.
template <typename Derived, typename Json>
class JsonColumns {
 public:
  void Int(const char* name, std::optional<int64_t> v) { Put(name, Maybe(v)); }
  void UInt(const char* name, std::optional<uint64_t> v) { Put(name, Maybe(v)); }
  void Utf8(const char* name, const std::string* v) { Put(name, v ? Json(*v) : Json()); }
  void Text(const char* name, const std::u16string* v) { Put(name, v ? Json(ToPrintableUtf8(*v)) : Json()); }
  void Time(const char* name, std::optional<uint64_t> v) { Put(name, v ? Json(IsoUtcMillis(*v)) : Json()); }
  void Int(const std::string& name, std::optional<int64_t> v) { Int(name.c_str(), v); }

 private:
  void Put(const char* name, Json v) { static_cast<Derived*>(this)->Put(name, std::move(v)); }
  template <typename T>
  static Json Maybe(const std::optional<T>& v) {
    return v ? Json(*v) : Json();
  }
};

// Into one JSON object (nlohmann::json, or ordered_json to keep the columns' order).
template <typename Json>
class JsonObjectColumns : public JsonColumns<JsonObjectColumns<Json>, Json> {
 public:
  explicit JsonObjectColumns(Json& out) : out_(out) {}
  void Put(const char* name, Json v) { out_[name] = std::move(v); }

 private:
  Json& out_;
};

// A table for the pages, {"keys": [names], "rows": [[values], ...]}: the
// names once, not in every row. Each row is begun by Row() and takes its
// columns (and any more values, by Put) in the same order; it is kept for
// Take(), or taken by TakeRow() to be written out at once.
template <typename Json>
class JsonRowTable : public JsonColumns<JsonRowTable<Json>, Json> {
 public:
  void Row() {
    Keep();
    ++count_;
  }
  void Put(const char* name, Json v) {
    if (count_ == 1) keys_.push_back(name);
    row_.push_back(std::move(v));
  }
  Json TakeRow() { return std::exchange(row_, Json::array()); }
  const Json& keys() const { return keys_; }
  Json Take() {
    Keep();
    return {{"keys", std::move(keys_)}, {"rows", std::move(rows_)}};
  }

 private:
  void Keep() {
    if (!row_.empty()) rows_.push_back(TakeRow());
  }
  size_t count_ = 0;
  Json keys_ = Json::array(), rows_ = Json::array(), row_ = Json::array();
};

// The record's row of the records table (its index is its "record").
nlohmann::ordered_json RecordJson(const BootModel& model, size_t index);

// The report's row of the reports table: header, boot time, landmarks.
nlohmann::ordered_json ReportJson(const std::string& path, const BootModel& model);

// One JSON document, indented, with invalid UTF-8 replaced.
std::string JsonDocument(const nlohmann::ordered_json& j);

}  // namespace psp::tool
