#pragma once
// A value that may be missing, as JSON: the value, or null.
#include <optional>

#include <nlohmann/json.hpp>

namespace psp::tool {

template <typename Json = nlohmann::json, typename T>
Json JsonOrNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace psp::tool
