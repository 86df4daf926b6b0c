#include "driver/cycle_clock.h"

#include <windows.h>

#include <ctime>

namespace psp {
namespace {

int64_t SystemTimeNow() { return static_cast<int64_t>(std::time(nullptr)); }
uint32_t SystemTickCount() { return ::GetTickCount(); }

}  // namespace

CycleClock SystemCycleClock() { return CycleClock{SystemTimeNow, SystemTickCount, 600000}; }

}  // namespace psp
