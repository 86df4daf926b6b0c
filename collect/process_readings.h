#pragma once
// What both collectors make of the platform's readings: how a process is
// opened, 64-bit times, the CPU time and I/O counters of a record, and the
// collection's time stamp.
#include <windows.h>

#include <cstdint>

#include "format/collection.h"

namespace psp {

// A FILETIME as one unsigned count of 100-ns units.
inline uint64_t FileTimeValue(const FILETIME& t) {
  return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

// The current system time as a FILETIME count (100-ns units since 1601, UTC).
inline uint64_t FileTimeNow() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return FileTimeValue(now);
}

// Opens a process as the enumeration measures it: query-information and
// memory-read access (0x410, what CNTProcess's reads need), not inheritable.
inline HANDLE OpenProcessToMeasure(uint32_t processId) {
  return ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
}

// Opens a process for its times and I/O counters alone, as the service path
// reads them: limited query access (0x1000), which both calls accept from
// 6.0 on and which the system grants to more processes than 0x410 (csrss
// aside, protected processes among them). The service path runs on 6.2 and
// later only, so the right is always known where this is called.
inline HANDLE OpenProcessForTimesAndCounters(uint32_t processId) {
  return ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
}

// Kernel plus user time in ms, each a signed count of 100-ns units.
inline int64_t CpuTimeMs(const FILETIME& kernel, const FILETIME& user) {
  return (static_cast<int64_t>(FileTimeValue(kernel)) + static_cast<int64_t>(FileTimeValue(user))) /
         10000;
}

// The four counters a record keeps; the other-operation counters are dropped.
inline void CopyIoCounters(const IO_COUNTERS& counters, ProcStartupRecord& record) {
  record.readOperations = counters.ReadOperationCount;
  record.writeOperations = counters.WriteOperationCount;
  record.readBytes = counters.ReadTransferCount;
  record.writeBytes = counters.WriteTransferCount;
}

// collectTime first, then collectTickMs.
inline void StampCollection(Collection& collection) {
  collection.collectTime = FileTimeNow();
  collection.collectTickMs = uint64_t{::GetTickCount()};
}

}  // namespace psp
