#pragma once
// The preferred source of records: the monitoring service's shared table.
#include "common/status.h"
#include "format/collection.h"

namespace psp {

// 0 when the records came from the service's table into the (empty)
// collection, sorted and stamped; E_FAIL, the collection untouched, when the
// system does not qualify or the table cannot be opened, and the caller
// enumerates instead.
Status CollectFromService(Collection& collection);

}  // namespace psp
