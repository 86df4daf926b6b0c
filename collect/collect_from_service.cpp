#include <windows.h>

#include "collect/collect_from_service.h"
#include "collect/process_readings.h"
#include "collect/service_record.h"
#include "collect/service_snapshot_channel.h"
#include "collect/service_table.h"
#include "collect/snapshot_lock.h"
#include "collect/version_gate.h"
#include "common/handles.h"
#include "log/tray_log.h"

namespace psp {
namespace {

constexpr wchar_t kServiceUnavailable[] = L"servcie not start when use GetProcStartupDirect";

// Copies the table under its reader lock. False when the lock cannot be had
// or the count under the lock outgrows the view; nothing is kept then.
bool CopyTable(const ServiceSnapshotLease& lease, service_table::EntryBlocks& blocks,
               size_t& copied) {
  const ServiceSnapshotChannel& channel = ServiceSnapshotChannel::Instance();
  uint8_t* table = lease.GetTable();
  // A read-only view cannot carry the lock's writes.
  if (!table || !channel.IsWritable()) return false;
  const uint32_t capacity = channel.EntryCapacity();
  // Blocks for the count seen now are allocated and touched before the lock,
  // and so are the pages of the view that the copy will read.
  const uint32_t seen = service_table::LoadSharedLE32(table + service_table::kEntryCountOffset);
  service_table::PrepareCopy(table, seen <= capacity ? seen : capacity, blocks);

  SnapshotLock lock(table);
  if (!lock.AcquireRead()) return false;
  // Every way out gives the count back, a failed allocation of a block
  // included. A release that gives up on a guard never given back leaves
  // this reader counted, but the copy is whole by then: its records stand.
  ScopeExit release([&lock] { lock.ReleaseRead(); });
  return service_table::CopyEntries(table, capacity, blocks, copied);
}

// Adds what the service's table lacks, read from the live process: its I/O
// counters and CPU time. A process that cannot be opened (it may have ended,
// or the system refuses it) keeps what the table said and carries the open's
// error, so that its zeros are not taken for measures.
void MeasureServiceProcess(ProcStartupRecord& record) {
  UniqueHandle process(OpenProcessForTimesAndCounters(record.processId));
  if (!process) {
    record.lastError = ::GetLastError();
    record.failureStage = StageServiceOpenProcess;
    return;
  }
  IO_COUNTERS counters{};
  if (::GetProcessIoCounters(process.get(), &counters)) {
    CopyIoCounters(counters, record);
  } else {
    record.lastError = ::GetLastError();
    record.failureStage = StageIoCounters;
  }
  FILETIME creation{}, exit{}, kernel{}, user{};
  if (::GetProcessTimes(process.get(), &creation, &exit, &kernel, &user)) {
    record.cpuTimeMs = CpuTimeMs(kernel, user);
  } else {
    record.lastError = ::GetLastError();
    record.failureStage = StageProcessTimes;
  }
}

}  // namespace

Status CollectFromService(Collection& collection) {
  if (!ServicePathApplies()) return kStatusFail;

  ServiceSnapshotLease lease;
  service_table::EntryBlocks blocks;
  size_t copied = 0;
  if (Failed(lease.Open()) || !CopyTable(lease, blocks, copied)) {
    TrayLog::Instance().Write(kServiceUnavailable);
    lease.Release();
    return kStatusFail;
  }
  // Nothing below reads the shared memory: the records are built from the
  // copies, so the mapping may close now while the processes are measured.
  lease.Release();

  for (size_t i = 0; i < copied; ++i) {
    auto made = RecordFromServiceEntry(service_table::DecodeEntry(blocks[i]->bytes));
    if (!made) continue;
    ProcStartupRecord& record = *made;
    collection.records.push_back(std::move(made));
    MeasureServiceProcess(record);
    MarkNegativeStartTick(record);
  }
  SortByStartTick(collection.records);
  StampCollection(collection);
  return kStatusOk;
}

}  // namespace psp
