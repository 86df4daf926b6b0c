#pragma once
// Start ticks: milliseconds from system start on the 32-bit tick scale.
#include <cstdint>

namespace psp {

// From the service's start time (100-ns units since system start).
constexpr int32_t StartTickFromServiceTime(uint64_t startTime) {
  return static_cast<int32_t>(static_cast<uint32_t>(startTime / 10000));
}

// From a creation time, the current system time (both 100-ns units since
// 1601) and the tick count read after it; unsigned 64-bit throughout.
constexpr int32_t StartTickFromTimes(uint64_t now, uint64_t created, uint32_t tick) {
  const uint64_t elapsedMs = (now - created) / 10000;
  return static_cast<int32_t>(static_cast<uint32_t>(uint64_t{tick} - elapsedMs));
}

}  // namespace psp
