#pragma once
// A value that may be missing, as JSON: the value, or null; the words every
// page's data carries.
#include <optional>

#include <nlohmann/json.hpp>

#include "tools/psp_report/text/value_text.h"

namespace psp::tool {

template <typename Json = nlohmann::json, typename T>
Json JsonOrNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// What a page's table counters count rows with: {"one": "row", "many": "rows"}.
template <typename Json = nlohmann::json>
Json RowNounsJson() {
  return {{"one", kRowNoun}, {"many", kRowsNoun}};
}

}  // namespace psp::tool
