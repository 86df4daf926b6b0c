#pragma once
// Elapsed time from the system's millisecond tick count (GetTickCount, which
// every Windows has). The count wraps to 0 after 49.7 days; a difference
// taken in unsigned 32-bit arithmetic stays right across the wrap, for any
// span shorter than that. Waits are bounded by elapsed time, not by a number
// of sleeps: Sleep(1) lasts a whole clock tick on Windows (10-16 ms).
#include <cstdint>

namespace psp {

// Milliseconds from startTick to nowTick, both tick counts.
constexpr uint32_t ElapsedMs(uint32_t startTick, uint32_t nowTick) { return nowTick - startTick; }

// Whether at least limitMs have passed from startTick to nowTick.
constexpr bool LimitReached(uint32_t startTick, uint32_t nowTick, uint32_t limitMs) {
  return ElapsedMs(startTick, nowTick) >= limitMs;
}

}  // namespace psp

#ifdef _WIN32
#include <windows.h>

namespace psp {

// A time limit that starts when it is made.
class TickDeadline {
 public:
  explicit TickDeadline(uint32_t limitMs) : startTick_(::GetTickCount()), limitMs_(limitMs) {}

  uint32_t Elapsed() const { return ElapsedMs(startTick_, ::GetTickCount()); }
  bool Passed() const { return LimitReached(startTick_, ::GetTickCount(), limitMs_); }

 private:
  uint32_t startTick_;
  uint32_t limitMs_;
};

// Calls attempt until it returns true, with Sleep(1) between tries; false
// once limitMs have passed without success. attempt runs at least once.
template <typename Attempt>
bool RetryFor(uint32_t limitMs, Attempt attempt) {
  const TickDeadline deadline(limitMs);
  while (!attempt()) {
    if (deadline.Passed()) return false;
    ::Sleep(1);
  }
  return true;
}

}  // namespace psp
#endif
