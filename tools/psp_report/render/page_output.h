#pragma once
// A page of "html" written out: its head, its data as JSON made safe for the
// data block, its tail.
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/psp_report/render/html_pages.h"

namespace psp::tool {

// JSON text made safe as the content of a <script type="application/json">
// element: "<", ">" and "&" (which could end the element or start a comment)
// and U+2028, U+2029 become \u escapes, which JSON reads as the same text.
std::string ScriptSafeJson(std::string_view json);

// A stream buffer that passes what it is given on to out as ScriptSafeJson
// makes it, some kilobytes at a time, so that a page's data is never whole
// in memory as text. Finish() passes on the rest.
class ScriptSafeBuffer : public std::streambuf {
 public:
  explicit ScriptSafeBuffer(std::ostream& out) : out_(out) {}
  void Finish();

 private:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  void PassOn(size_t count);
  std::ostream& out_;
  std::string held_;
};

// Compact JSON of value, invalid UTF-8 replaced, written to out as it is made.
template <typename Json>
void DumpJson(std::ostream& out, const Json& value) {
  nlohmann::detail::serializer<Json>(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace)
      .dump(value, false, false, 0);
}

// The page: its head, the data made safe for the data block, its tail.
template <typename Json>
void WritePage(const PageText& page, const Json& data, std::ostream& out) {
  out << page.head;
  ScriptSafeBuffer safe(out);
  std::ostream text(&safe);
  DumpJson(text, data);
  safe.Finish();
  out << page.tail;
}

// A page whose data, one JSON object, is written member by member, so that
// no more than one member (or one row of a table) is whole in memory:
// head, {"name":value,...}, tail (by Finish).
class PageDataWriter {
 public:
  PageDataWriter(const PageText& page, std::ostream& out);
  template <typename Json>
  void Member(std::string_view name, const Json& value) {
    Name(name);
    DumpJson(text_, value);
  }
  // A table as JsonRowTable makes it, {"rows": [...], "keys": [...]}, its
  // rows given one at a time: BeginRows(name), Row(row)..., EndRows(keys).
  void BeginRows(std::string_view name);
  template <typename Json>
  void Row(const Json& row) {
    if (rows_++ != 0) text_ << ',';
    DumpJson(text_, row);
  }
  template <typename Json>
  void EndRows(const Json& keys) {
    text_ << "],\"keys\":";
    DumpJson(text_, keys);
    text_ << '}';
  }
  void Finish();

 private:
  void Name(std::string_view name);  // the names are the tool's own: no escapes
  const PageText& page_;
  std::ostream& out_;
  ScriptSafeBuffer safe_;
  std::ostream text_;
  bool first_ = true;
  size_t rows_ = 0;
};

}  // namespace psp::tool
