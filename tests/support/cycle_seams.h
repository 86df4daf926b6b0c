#pragma once
// Pieces every test of the report cycle needs: clocks it can set, and a
// reporter that already holds a record so that the cycle collects nothing.
#include <cstdint>
#include <memory>

#include "driver/cycle_clock.h"
#include "driver/zproc_startup_perf_reporter.h"

namespace psp::test {

// The seed whose first draw is `draw`: inverts state = seed * 214013 + 2531011.
uint32_t SeedForDraw(int draw);

// A local time as seconds since 1970, daylight saving left to the platform.
int64_t LocalTime(int year, int month, int day, int hour = 0);

// 5 September 2011, 00:00:00 local time: uploads only up to this moment.
int64_t UploadDateGate();

// The clocks a test sets: the cycle reads now and tick from here, and each
// read of the tick is counted. One per process; a test sets it before a run.
struct SetClock {
  int64_t now = 0;    // seconds since 1970
  uint32_t tick = 0;  // the tick count, the seed of the upload draw
  int tickReads = 0;
};
SetClock& TheSetClock();
// A CycleClock on TheSetClock, waiting at most uploaderWaitMs for the uploader.
CycleClock SetClockCycle(uint32_t uploaderWaitMs);

// A reporter holding one made-up record, running on the given clocks.
std::unique_ptr<ZProcStartupPerfReporter> ReporterWithOneRecord(const CycleClock& clock);

}  // namespace psp::test
