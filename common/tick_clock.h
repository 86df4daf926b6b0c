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

// The 64-bit count that follows lastCount (an earlier result of this rule)
// when the 32-bit count reads nowTick: the same high part, or the next one
// if the low part went back, that is, the count wrapped in between. Right as
// long as the count is read at least once per wrap (49.7 days).
constexpr uint64_t ContinueTickCount(uint64_t lastCount, uint32_t nowTick) {
  const uint64_t next = (lastCount & ~uint64_t{0xFFFFFFFFu}) | nowTick;
  return next < lastCount ? next + (uint64_t{1} << 32) : next;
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

namespace tick_clock {

using TickCount64Fn = ULONGLONG(WINAPI*)();

// The last count ContinuedTickCount returned, and the resolved TickCount64 source.
inline volatile LONG64 lastContinuedCount = 0;
inline TickCount64Fn volatile tickCount64Source = nullptr;

}  // namespace tick_clock

// GetTickCount continued across its wraps by ContinueTickCount: the 64-bit
// count of a system without GetTickCount64. It starts at the first reading,
// so only differences between its results mean something.
inline ULONGLONG WINAPI ContinuedTickCount() {
  for (;;) {
    // The last count first, the tick after: a count stored by another thread
    // was read before this tick, so it is never ahead of it.
    const LONG64 last = tick_clock::lastContinuedCount;
    const auto next =
        static_cast<LONG64>(ContinueTickCount(static_cast<uint64_t>(last), ::GetTickCount()));
    if (::InterlockedCompareExchange64(&tick_clock::lastContinuedCount, next, last) == last)
      return static_cast<ULONGLONG>(next);
  }
}

// Milliseconds since system start as 64 bits: GetTickCount64 where kernel32
// exports it (6.0 and later), else ContinuedTickCount. Looked up on the
// first call; kernel32 is pinned, so the address found stays valid.
inline ULONGLONG WINAPI TickCount64() {
  tick_clock::TickCount64Fn source = tick_clock::tickCount64Source;
  if (source == nullptr) {
    HMODULE kernel32 = nullptr;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"kernel32.dll", &kernel32))
      source = reinterpret_cast<tick_clock::TickCount64Fn>(
          reinterpret_cast<void*>(::GetProcAddress(kernel32, "GetTickCount64")));
    if (source == nullptr) source = ContinuedTickCount;
    ::InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&tick_clock::tickCount64Source),
                                 reinterpret_cast<void*>(source));
  }
  return source();
}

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
