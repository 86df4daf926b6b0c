#pragma once
// The rules both collectors apply to every process, whatever the source of
// its values: which ids yield no record, how a start tick is formed, and
// when a record is marked for a negative start tick. Portable.
#include <cstdint>

#include "format/proc_startup_record.h"

namespace psp {

// Id 0 is the idle process and id 4 the System process: neither is a program
// that started, and neither can be opened for its measures, so both are
// left out of every collection.
constexpr bool IsSkippedProcessId(uint32_t processId) {
  return processId == 0 || processId == 4;
}

// Start ticks are milliseconds from system start on the 32-bit tick scale.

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

// A start tick that reads as negative marks the record with
// StageNegativeStartTick (its measures stay), unless a measuring step already
// left its own code there.
inline void MarkNegativeStartTick(ProcStartupRecord& record) {
  if (record.startTickMs < 0 && record.failureStage == StageNone) {
    record.failureStage = StageNegativeStartTick;
    record.lastError = 0;
  }
}

}  // namespace psp
