#pragma once
// A page of "html" written out: its head, its data as JSON made safe for the
// data block, its tail.
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/psp_report/render/html_pages.h"

namespace psp::tool {

// JSON text made safe as the content of a <script type="application/json">
// element: "<", ">" and "&" (which could end the element or start a comment)
// and U+2028, U+2029 become \u escapes, which JSON reads as the same text.
std::string ScriptSafeJson(std::string_view json);

template <typename Json>
void WritePage(const PageText& page, const Json& data, std::ostream& out) {
  out << page.head << ScriptSafeJson(data.dump(-1, ' ', false, Json::error_handler_t::replace)) << page.tail;
}

}  // namespace psp::tool
