#include "driver/cycle_clock.h"

#include <windows.h>

#include <ctime>

#include "driver/uploader_launch.h"

namespace psp {
namespace {

int64_t SystemTimeNow() { return static_cast<int64_t>(std::time(nullptr)); }
uint32_t SystemTickCount() { return ::GetTickCount(); }

}  // namespace

CycleClock SystemCycleClock() { return CycleClock{SystemTimeNow, SystemTickCount, kUploaderWaitMs}; }

}  // namespace psp
