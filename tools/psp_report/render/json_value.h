#pragma once
// Values of the pages' data: a value that may be missing, as JSON (the
// value, or null), and the export columns of render/export_tables.h as the
// members of one JSON object.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

template <typename Json = nlohmann::json, typename T>
Json JsonOrNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// A column writer of export_tables.h: the pages' rows have the exports'
// names and values; texts are printable, times as in the JSON export.
class JsonObjectColumns {
 public:
  explicit JsonObjectColumns(nlohmann::json& out) : out_(out) {}
  void Int(const char* name, std::optional<int64_t> v) { out_[name] = JsonOrNull(v); }
  void UInt(const char* name, std::optional<uint64_t> v) { out_[name] = JsonOrNull(v); }
  void Utf8(const char* name, const std::string* v) { out_[name] = v ? nlohmann::json(*v) : nlohmann::json(nullptr); }
  void Text(const char* name, const std::u16string* v) {
    out_[name] = v ? nlohmann::json(ToPrintableUtf8(*v)) : nlohmann::json(nullptr);
  }
  void Time(const char* name, std::optional<uint64_t> v) {
    out_[name] = v ? nlohmann::json(IsoUtcMillis(*v)) : nlohmann::json(nullptr);
  }
  void Int(const std::string& name, std::optional<int64_t> v) { Int(name.c_str(), v); }

 private:
  nlohmann::json& out_;
};

}  // namespace psp::tool
