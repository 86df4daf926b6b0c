#pragma once
// One collection, as the collectors make it and the report file stores it:
// the records and the three values the report's header carries beside them.
#include <cstdint>

#include "format/proc_startup_record.h"

namespace psp {

struct Collection {
  ProcStartupRecordList records;  // sorted by start tick
  // The raw Win32 error code (not a status) of a failed process enumeration;
  // 0 otherwise, and always 0 for the service path.
  int32_t collectError = 0;
  uint64_t collectTickMs = 0;  // tick count when the collection finished
  uint64_t collectTime = 0;    // FILETIME when the collection finished
};

}  // namespace psp
