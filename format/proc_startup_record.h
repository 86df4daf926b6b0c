#pragma once
// One process's start-up measures, as a collector found them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "format/report_format.h"

namespace psp {

// The twelve numbers come first, in the order the report stores them; the
// failure stages are listed beside that layout.
struct ProcStartupRecord : report::RecordNumbers {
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
