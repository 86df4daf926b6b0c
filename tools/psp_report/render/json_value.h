#pragma once
// A value that may be missing, as JSON: the value, or null; the words every
// page's data carries.
#include <optional>

#include <nlohmann/json.hpp>

namespace psp::tool {

template <typename Json = nlohmann::json, typename T>
Json JsonOrNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// The nouns of the pages' counters, which count as the reader filters or
// folds ("1 of 1 row", "3 of 7 processes shown"), each in both numbers:
// {"row": {"one": "row", "many": "rows"}, "process": {...}}.
template <typename Json = nlohmann::json>
Json CounterNounsJson() {
  const auto noun = [](const char* one, const char* many) { return Json{{"one", one}, {"many", many}}; };
  return {{"row", noun("row", "rows")}, {"process", noun("process", "processes")}};
}

}  // namespace psp::tool
