#pragma once
// Status codes: a signed 32-bit value, negative on failure.
#include <cstdint>

namespace psp {

using Status = int32_t;

inline constexpr Status kStatusOk = 0;
// S_FALSE: a success in which nothing had to be done.
inline constexpr Status kStatusFalse = 1;
// The generic failure, E_FAIL.
inline constexpr Status kStatusFail = static_cast<Status>(0x80004005u);

// HRESULT_FROM_WIN32: an error e > 0 becomes (e & 0xFFFF) | 0x80070000;
// 0 and negative values pass unchanged.
constexpr Status StatusFromWin32(uint32_t error) {
  const auto e = static_cast<int32_t>(error);
  if (e <= 0) return e;
  return static_cast<Status>((error & 0xFFFFu) | 0x80070000u);
}

// A failure must stay a failure: an error of 0 becomes E_FAIL.
constexpr Status FailureFromWin32(uint32_t error) {
  return error == 0 ? kStatusFail : StatusFromWin32(error);
}

constexpr bool Failed(Status s) { return s < 0; }
constexpr bool Succeeded(Status s) { return s >= 0; }

}  // namespace psp
