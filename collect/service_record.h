#pragma once
// Turns one copied service entry into a record: everything the table says,
// before the live process is measured.
#include <memory>

#include "collect/process_rules.h"
#include "collect/service_table.h"
#include "format/proc_startup_record.h"

namespace psp {

// Null for the skipped process ids (IsSkippedProcessId), which yield no record.
std::unique_ptr<ProcStartupRecord> RecordFromServiceEntry(const service_table::Entry& entry);

// One wide character per UTF-16 unit, on either host.
std::wstring WidenUtf16(const std::u16string& text);

}  // namespace psp
