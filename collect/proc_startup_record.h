#pragma once
// One process's start-up measures, as a collector found them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace psp {

// Which measurement step failed; stored in ProcStartupRecord::failureStage.
enum FailureStage : uint32_t {
  StageNone = 0,
  StageOpenProcess = 1,        // enumeration: the process could not be opened
  StageModulePath = 2,         // enumeration: its executable path could not be read
  StageNegativeStartTick = 3,  // the start tick reads as negative; the record is complete
  StageIoCounters = 20,        // service path: the I/O counters could not be read
  StageProcessTimes = 21,      // service path: the process times could not be read
};

struct ProcStartupRecord {
  uint32_t processId = 0;
  uint32_t parentProcessId = 0;
  uint32_t failureStage = StageNone;
  uint32_t lastError = 0;
  int32_t startTickMs = 0;
  int64_t cpuTimeMs = 0;
  uint64_t readOperations = 0;
  uint64_t writeOperations = 0;
  uint64_t readBytes = 0;
  uint64_t writeBytes = 0;
  uint64_t serviceStartTime = 0;
  uint64_t serviceExtra = 0;
  std::wstring imagePath;
  std::wstring commandLine;
  std::wstring spareText;  // never filled; not stored
  uint32_t spareValue = 2;  // never read; not stored
};

// The list a reporter owns: every record belongs to it alone.
using ProcStartupRecordList = std::vector<std::unique_ptr<ProcStartupRecord>>;

// Ordering predicate: a comes first when its start tick is smaller (signed).
inline bool StartsBefore(const ProcStartupRecord& a, const ProcStartupRecord& b) {
  return a.startTickMs < b.startTickMs;
}

// The collectors' final sort; equal start ticks stand in no defined order.
inline void SortByStartTick(ProcStartupRecordList& records) {
  std::sort(records.begin(), records.end(),
            [](const auto& a, const auto& b) { return StartsBefore(*a, *b); });
}

}  // namespace psp
