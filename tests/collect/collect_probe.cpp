// collect_probe.exe [--raise-count-after-map N]: runs CollectStartupRecords
// and prints what it collected, so tests can run the collection as a program
// of its own (with its own Wine version). With --raise-count-after-map it
// first maps the service's table and then sets its entryCount to N, as a
// writer that outgrows the mapping would.
//
// Output: whatever the service channel prints, then a line "--", then
// "status S", "error E", "tick T", "time T" and one tab-separated line per
// record: pid ppid stage error startTick cpu readOps writeOps readBytes
// writeBytes serviceStart serviceExtra imagePath commandLine (UTF-8).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "collect/collect_startup_records.h"
#include "collect/service_snapshot_channel.h"
#include "collect/service_table.h"
#include "common/byte_order.h"
#include "common/handles.h"
#include "tests/support/text.h"

namespace {

void RaiseEntryCount(uint32_t count) {
  psp::UniqueHandle mapping(
      ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, psp::kServiceMappingName));
  if (!mapping) return;
  psp::UniqueMappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return;
  auto* base = static_cast<uint8_t*>(view.get());
  const uint32_t offset = psp::LoadLE32(base + psp::service_table::kTableOffsetOffset);
  psp::StoreLE32(base + offset + psp::service_table::kEntryCountOffset, count);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Keeps the table mapped in this process while the count is raised.
  psp::ServiceSnapshotLease early;
  if (argc == 3 && std::wstring(argv[1]) == L"--raise-count-after-map") {
    if (early.Open() < 0) std::printf("\nearly open failed");
    RaiseEntryCount(static_cast<uint32_t>(_wtol(argv[2])));
  }

  psp::ProcStartupRecordList records;
  int32_t collectError = 0;
  uint64_t tick = 0, time = 0;
  const psp::Status status = psp::CollectStartupRecords({records, collectError, tick, time});
  early.Release();

  std::printf("\n--\nstatus %d\nerror %d\ntick %llu\ntime %llu\n", status, collectError,
              static_cast<unsigned long long>(tick), static_cast<unsigned long long>(time));
  for (const auto& r : records)
    std::printf("%u\t%u\t%u\t%u\t%d\t%lld\t%llu\t%llu\t%llu\t%llu\t%llu\t%llu\t%s\t%s\n",
                r->processId, r->parentProcessId, r->failureStage, r->lastError, r->startTickMs,
                static_cast<long long>(r->cpuTimeMs),
                static_cast<unsigned long long>(r->readOperations),
                static_cast<unsigned long long>(r->writeOperations),
                static_cast<unsigned long long>(r->readBytes),
                static_cast<unsigned long long>(r->writeBytes),
                static_cast<unsigned long long>(r->serviceStartTime),
                static_cast<unsigned long long>(r->serviceExtra), psp::test::Utf8(r->imagePath).c_str(),
                psp::test::Utf8(r->commandLine).c_str());
  return 0;
}
