#pragma once
// Fills a reporter's record list: from the monitoring service's table where
// that applies, otherwise by enumerating the running processes.
#include "collect/collection_target.h"
#include "common/status.h"

namespace psp {

// 0, or E_FAIL when the process snapshot could not be taken. Sorts the list by
// start tick and stamps collectTime and collectTickMs either way.
Status CollectStartupRecords(CollectionTarget target);

}  // namespace psp
