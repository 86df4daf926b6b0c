#pragma once
// Little-endian loads and stores on byte buffers, independent of the host.
#include <cstddef>
#include <cstdint>

namespace psp {

inline uint16_t LoadLE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t LoadLE64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadLE32(p)) | (static_cast<uint64_t>(LoadLE32(p + 4)) << 32);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreLE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 4- or 8-byte number of any signedness, by the size of its type.
template <typename Number>
void LoadLE(const uint8_t* p, Number& out) {
  static_assert(sizeof(Number) == 4 || sizeof(Number) == 8);
  if constexpr (sizeof(Number) == 4)
    out = static_cast<Number>(LoadLE32(p));
  else
    out = static_cast<Number>(LoadLE64(p));
}
template <typename Number>
void StoreLE(uint8_t* p, Number value) {
  static_assert(sizeof(Number) == 4 || sizeof(Number) == 8);
  if constexpr (sizeof(Number) == 4)
    StoreLE32(p, static_cast<uint32_t>(value));
  else
    StoreLE64(p, static_cast<uint64_t>(value));
}

}  // namespace psp
