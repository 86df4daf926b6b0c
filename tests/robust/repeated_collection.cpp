#include "tests/robust/repeated_collection.h"

#include <algorithm>
#include <cstdint>

#include "collect/collect_startup_records.h"
#include "tests/support/own_handle_count.h"

namespace psp::test {
namespace {

// One collection on a fresh list and fresh stamps, as the reporter starts it.
void CollectOnce(RepeatedCollection& result, bool counted) {
  Collection collection;
  const Status status = CollectStartupRecords(collection);
  if (!counted) return;
  const ProcStartupRecordList& records = collection.records;
  ++result.runs;
  if (Failed(status) || collection.collectTickMs == 0 || collection.collectTime == 0)
    ++result.failedRuns;
  size_t fromService = 0;
  for (const auto& r : records)
    if (r->serviceStartTime != 0 || r->serviceExtra != 0) ++fromService;
  if (!records.empty() && fromService == records.size()) ++result.serviceRuns;
  if (!records.empty() && fromService == 0) ++result.enumeratedRuns;
  result.fewestRecords =
      result.runs == 1 ? records.size() : std::min(result.fewestRecords, records.size());
}

}  // namespace

RepeatedCollection CollectRepeatedly(int runs) {
  RepeatedCollection result;
  CollectOnce(result, false);
  result.handlesBefore = OwnHandleCount();
  for (int i = 0; i < runs; ++i) CollectOnce(result, true);
  result.handlesAfter = OwnHandleCount();
  return result;
}

}  // namespace psp::test
