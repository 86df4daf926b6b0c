#pragma once
// How many handles this process holds. The process handle count query reads
// zero under Wine, and the system-wide handle list makes Wine's server walk
// every process's table, which is not safe while other processes start; so
// this asks about each of its own handle values instead.
#include <windows.h>

#include <cstdint>

namespace psp::test {

inline long OwnHandleCount() {
  // Handle values are multiples of 4; they are handed out from the lowest
  // free one, so a long stretch of unused values marks the end of the table.
  constexpr uintptr_t kStep = 4;
  constexpr uintptr_t kEndStretch = 4096;
  long count = 0;
  uintptr_t lastUsed = 0;
  for (uintptr_t value = kStep; value - lastUsed <= kEndStretch * kStep; value += kStep) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      lastUsed = value;
    }
  }
  return count;
}

}  // namespace psp::test
