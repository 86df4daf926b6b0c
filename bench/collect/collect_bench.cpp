// bench_collect.exe [extra-processes]: prints how long the service reader
// holds the table's lock for 2000 entries against one memcpy of the same
// bytes into memory already touched, in a view already read and in a view
// just mapped (as a run meets it: the reader touches the view's pages before
// it takes the lock), and what enumeration costs per process
// at the current process count and with extra idle processes running
// (default 200; collect_idle_child.exe must lie beside this program).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "collect/collect_startup_records.h"
#include "collect/service_table.h"
#include "collect/snapshot_lock.h"
#include "common/byte_order.h"
#include "common/handles.h"
#include "common/module_file_name.h"

namespace {

namespace table = psp::service_table;
constexpr uint32_t kEntries = 2000;
constexpr int kRounds = 41;

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  ::QueryPerformanceFrequency(&f);
  return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  ::QueryPerformanceCounter(&t);
  return t;
}

void LockHoldFigures() {
  const size_t tableBytes = table::kEntriesOffset + size_t{kEntries} * table::kEntrySize;
  psp::UniqueHandle section(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                 static_cast<DWORD>(tableBytes), nullptr));
  psp::UniqueMappedView view(::MapViewOfFile(section.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return;
  auto* t = static_cast<uint8_t*>(view.get());
  for (size_t i = table::kEntriesOffset; i < tableBytes; ++i) t[i] = static_cast<uint8_t>(i * 31);
  psp::StoreLE32(t + table::kEntryCountOffset, kEntries);

  std::vector<uint8_t> touched(size_t{kEntries} * table::kEntrySize, 1);
  std::vector<double> copy, reserved, unreserved;
  for (int round = 0; round < kRounds; ++round) {
    LARGE_INTEGER a = Now();
    std::memcpy(touched.data(), t + table::kEntriesOffset, touched.size());
    copy.push_back(Seconds(a, Now()));

    for (bool reserve : {true, false}) {
      table::EntryBlocks blocks;
      if (reserve) table::ReserveBlocks(blocks, kEntries);
      psp::SnapshotLock lock(t);
      size_t copied = 0;
      a = Now();
      lock.AcquireRead();
      table::CopyEntries(t, kEntries, blocks, copied);
      lock.ReleaseRead();
      (reserve ? reserved : unreserved).push_back(Seconds(a, Now()));
    }
  }
  // A view just mapped, as the program meets the table: the section's pages
  // exist, this view has touched none of them.
  std::vector<double> untouched, fresh;
  for (int round = 0; round < kRounds; ++round) {
    for (bool touch : {false, true}) {
      psp::UniqueMappedView freshView(
          ::MapViewOfFile(section.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
      if (!freshView) return;
      auto* f = static_cast<uint8_t*>(freshView.get());
      table::EntryBlocks blocks;
      if (touch)
        table::PrepareCopy(f, kEntries, blocks);  // what the reader does
      else
        table::ReserveBlocks(blocks, kEntries);
      psp::SnapshotLock lock(f);
      size_t copied = 0;
      const LARGE_INTEGER a = Now();
      lock.AcquireRead();
      table::CopyEntries(f, kEntries, blocks, copied);
      lock.ReleaseRead();
      (touch ? fresh : untouched).push_back(Seconds(a, Now()));
    }
  }
  const double m = Median(copy);
  std::printf("lock hold, %u entries (%zu bytes), median of %d rounds:\n", kEntries, touched.size(),
              kRounds);
  std::printf("  memcpy into touched memory     %8.1f us\n", m * 1e6);
  std::printf("  blocks allocated before lock   %8.1f us  (%.2f x memcpy)\n",
              Median(reserved) * 1e6, Median(reserved) / m);
  std::printf("  blocks allocated under lock    %8.1f us  (%.2f x memcpy)\n",
              Median(unreserved) * 1e6, Median(unreserved) / m);
  std::printf("  view just mapped, untouched    %8.1f us  (%.2f x memcpy)\n",
              Median(untouched) * 1e6, Median(untouched) / m);
  std::printf("  view just mapped, as a run     %8.1f us  (%.2f x memcpy; its pages touched first)\n",
              Median(fresh) * 1e6, Median(fresh) / m);
}

void EnumerationFigure(const char* label) {
  std::vector<double> perProcess;
  size_t count = 0;
  for (int round = 0; round < 5; ++round) {
    psp::Collection collection;
    const LARGE_INTEGER a = Now();
    psp::CollectStartupRecords(collection);
    const double s = Seconds(a, Now());
    count = collection.records.size();
    perProcess.push_back(s / static_cast<double>(count ? count : 1));
  }
  std::printf("enumeration, %s: %zu records, %.1f us per process (median of 5)\n", label, count,
              Median(perProcess) * 1e6);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int extra = argc > 1 ? _wtoi(argv[1]) : 200;
  LockHoldFigures();
  EnumerationFigure("default process count");

  std::vector<psp::UniqueHandle> children;
  std::wstring binDir;  // ends in a backslash
  psp::GetModuleDirectory(nullptr, binDir);
  const std::wstring child = L"\"" + binDir + L"collect_idle_child.exe\" bench";
  for (int i = 0; i < extra; ++i) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring line = child;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info))
      break;
    psp::UniqueHandle thread(info.hThread);
    children.emplace_back(info.hProcess);
  }
  ::Sleep(2000);
  const std::string label = "with " + std::to_string(children.size()) + " extra processes";
  EnumerationFigure(label.c_str());
  for (auto& c : children) ::TerminateProcess(c.get(), 0);
  return 0;
}
