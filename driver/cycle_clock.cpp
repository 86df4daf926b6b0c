#include "driver/cycle_clock.h"

#include <windows.h>

#include <ctime>

#include "driver/uploader_launch.h"

namespace psp {
namespace {

int64_t UnixSecondsNow() { return static_cast<int64_t>(std::time(nullptr)); }
uint32_t SystemTickCount() { return ::GetTickCount(); }

}  // namespace

CycleClock SystemCycleClock() { return CycleClock{UnixSecondsNow, SystemTickCount, kUploaderWaitMs}; }

}  // namespace psp
