// Any bytes as a mapped view: the checks, the bounded copy and the decoding
// never read outside it, and an accepted table yields records for its entries.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "collect/service_record.h"
#include "collect/service_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace table = psp::service_table;
  const table::CheckedTable checked = table::CheckView({data, size});
  if (checked.result != table::HeaderCheck::kOk) return 0;
  if (checked.entryCount > checked.entryCapacity) std::abort();
  table::EntryBlocks blocks;
  table::ReserveBlocks(blocks, checked.entryCount / 2);
  size_t copied = 0;
  if (!table::CopyEntries(data + checked.tableOffset, checked.entryCapacity, blocks, copied))
    std::abort();  // the count cannot change here
  if (copied != checked.entryCount) std::abort();
  for (size_t i = 0; i < copied; ++i) {
    auto record = psp::RecordFromServiceEntry(table::DecodeEntry(blocks[i]->bytes));
    if (record && record->imagePath.size() > table::kTextChars) std::abort();
  }
  return 0;
}
