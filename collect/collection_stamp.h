#pragma once
// Pieces both collectors share.
#include <windows.h>

#include <cstdint>

#include "collect/collection_target.h"

namespace psp {

// Kernel plus user time in ms, each a signed count of 100-ns units.
inline int64_t CpuTimeMs(const FILETIME& kernel, const FILETIME& user) {
  const auto k = static_cast<int64_t>((uint64_t{kernel.dwHighDateTime} << 32) | kernel.dwLowDateTime);
  const auto u = static_cast<int64_t>((uint64_t{user.dwHighDateTime} << 32) | user.dwLowDateTime);
  return (k + u) / 10000;
}

inline uint64_t SystemTimeNow() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

// collectTime first, then collectTickMs.
inline void StampCollection(CollectionTarget target) {
  target.collectTime = SystemTimeNow();
  target.collectTickMs = uint64_t{::GetTickCount()};
}

}  // namespace psp
