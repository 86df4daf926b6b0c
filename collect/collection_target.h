#pragma once
// What a collector fills: the reporter's record list and the three header values.
#include <cstdint>

#include "collect/proc_startup_record.h"

namespace psp {

struct CollectionTarget {
  ProcStartupRecordList& records;
  int32_t& collectError;    // error of a failed enumeration, 0 otherwise
  uint64_t& collectTickMs;  // tick count when the collection finished
  uint64_t& collectTime;    // FILETIME when the collection finished
};

}  // namespace psp
