#pragma once
// A count with its noun in the right number: "1 process", "3 processes".
#include <cstdint>
#include <string>
#include <string_view>

namespace psp::tool {

inline std::string Counted(uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace psp::tool
