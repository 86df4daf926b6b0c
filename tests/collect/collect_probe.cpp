// collect_probe.exe REPORT [--raise-count-after-map N]: runs
// CollectStartupRecords and writes what it collected into the report file
// REPORT with the product's writer, so tests can run the collection as a
// program of its own (with its own Wine version) and read the result with
// the product's reader. With --raise-count-after-map it first maps the
// service's table and then sets its entryCount to N, as a writer that
// outgrows the mapping would.
//
// Output: whatever the service channel prints, then a line "--" and
// "status S", the collection's status.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "collect/collect_startup_records.h"
#include "collect/service_snapshot_channel.h"
#include "collect/service_table.h"
#include "common/byte_order.h"
#include "common/handles.h"
#include "report/report_file.h"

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
  if (argc < 2) {
    std::fwprintf(stderr, L"usage: collect_probe.exe REPORT [--raise-count-after-map N]\n");
    return 1;
  }
  // Keeps the table mapped in this process while the count is raised.
  psp::ServiceSnapshotLease early;
  if (argc == 4 && std::wstring(argv[2]) == L"--raise-count-after-map") {
    if (psp::Failed(early.Open())) std::printf("\nearly open failed");
    RaiseEntryCount(static_cast<uint32_t>(_wtol(argv[3])));
  }

  psp::Collection collection;
  const psp::Status status = psp::CollectStartupRecords(collection);
  early.Release();

  psp::ReportFile report;
  const psp::Status written = report.Write(argv[1], collection);
  report.Close();
  if (psp::Failed(written)) {
    std::fwprintf(stderr, L"%ls: cannot write the report\n", argv[1]);
    return 1;
  }
  std::printf("\n--\nstatus %d\n", status);
  return 0;
}
