#pragma once
// The OEM library's string answer: one call with 260 characters, one retry
// with the capacity the library reported, text bounded to the buffer. Kept
// apart from the library calls so that any answer can be fed to it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace psp {

inline constexpr uintptr_t kOemFirstCapacity = 260;
// A retry asking for more than this counts as an allocation that failed: no
// branding text comes near it, and a library reporting garbage must not make
// the program reserve gigabytes.
inline constexpr uintptr_t kOemRetryCapacityLimit = 32768;

// Characters up to the first NUL, never more than the buffer holds.
template <typename Char>
size_t BoundedTextLength(const Char* buffer, size_t capacity) {
  size_t n = 0;
  while (n < capacity && buffer[n] != 0) ++n;
  return n;
}

// call(buffer, &capacity) -> the export's result (not 0: success). Returns 1
// when out received an answer, 0 otherwise (out then unchanged).
template <typename Char, typename Call>
int32_t RunOemStringQuery(Call&& call, std::basic_string<Char>& out) {
  Char first[kOemFirstCapacity] = {};
  uintptr_t capacity = kOemFirstCapacity;
  if (call(first, &capacity) != 0) {
    out.assign(first, BoundedTextLength(first, kOemFirstCapacity));
    return 1;
  }
  if (capacity >= kOemRetryCapacityLimit) return 0;
  const uintptr_t size = capacity + 1;
  std::unique_ptr<Char[]> retry(new (std::nothrow) Char[size]());
  if (!retry) return 0;
  capacity = size;
  if (call(retry.get(), &capacity) == 0) return 0;
  out.assign(retry.get(), BoundedTextLength(retry.get(), size));
  return 1;
}

}  // namespace psp
