#pragma once
// The time sources of the report cycle. The shipped program always uses the
// system's; tests replace them to reach dates, draws and waits at will.
#include <cstdint>

namespace psp {

struct CycleClock {
  int64_t (*currentTime)();  // seconds since 1970-01-01 UTC
  uint32_t (*tickCount)();   // milliseconds since system start
  uint32_t uploaderWaitMs;   // how long the cycle waits for the uploader
};

// The system's clocks and the 600000 ms wait.
CycleClock SystemCycleClock();

}  // namespace psp
