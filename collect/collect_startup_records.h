#pragma once
// The one collection of a run: from the monitoring service's table where that
// applies, otherwise by enumerating the running processes.
#include "common/status.h"
#include "format/collection.h"

namespace psp {

// Fills an empty collection. 0, or E_FAIL when the process snapshot could not
// be taken (collectError then says why). Sorts the records by start tick and
// stamps collectTime and collectTickMs either way.
Status CollectStartupRecords(Collection& collection);

}  // namespace psp
