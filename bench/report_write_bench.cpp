// Writes a 2000-record report with the product's field-by-field writer, then
// the same bytes in one write, and prints both times.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "common/handles.h"
#include "report/report_file.h"

namespace {

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER freq) {
  return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
}

}  // namespace

int wmain() {
  using namespace psp;
  Collection collection;
  collection.collectTickMs = 1;
  collection.collectTime = 2;
  ProcStartupRecordList& records = collection.records;
  for (uint32_t i = 0; i < 2000; ++i) {
    auto r = std::make_unique<ProcStartupRecord>();
    r->processId = 100 + i;
    r->startTickMs = static_cast<int32_t>(i * 10);
    r->imagePath = L"C:\\Program Files\\Vendor\\Component\\service_host_" + std::to_wstring(i) + L".exe";
    r->commandLine = r->imagePath + L" -k netsvcs -p -s Schedule --instance " + std::to_wstring(i);
    records.push_back(std::move(r));
  }
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  const std::wstring fieldPath = std::wstring(temp) + L"psp_bench_fields.dat";
  const std::wstring onePath = std::wstring(temp) + L"psp_bench_one.dat";

  LARGE_INTEGER freq, t0, t1, t2, t3;
  ::QueryPerformanceFrequency(&freq);
  const int rounds = 5;
  double fieldBest = 1e9, oneBest = 1e9;
  size_t size = 0;
  for (int round = 0; round < rounds; ++round) {
    ::QueryPerformanceCounter(&t0);
    ReportFile file;
    file.Write(fieldPath, collection);
    ::QueryPerformanceCounter(&t1);

    std::vector<char> bytes;
    {
      const UniqueHandle in(::CreateFileW(fieldPath.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
      if (!in) return 1;
      bytes.resize(::GetFileSize(in.get(), nullptr));
      DWORD got = 0;
      ::ReadFile(in.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    }
    size = bytes.size();

    ::QueryPerformanceCounter(&t2);
    {
      const UniqueHandle out(::CreateFileW(onePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      DWORD written = 0;
      ::WriteFile(out.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    ::QueryPerformanceCounter(&t3);
    if (Seconds(t0, t1, freq) < fieldBest) fieldBest = Seconds(t0, t1, freq);
    if (Seconds(t2, t3, freq) < oneBest) oneBest = Seconds(t2, t3, freq);
  }
  ::DeleteFileW(fieldPath.c_str());
  ::DeleteFileW(onePath.c_str());
  std::printf("report of 2000 records, %zu bytes (best of %d)\n", size, rounds);
  // The header, then per record its prefix, twelve numbers, two counts, two
  // texts and the prefix patched at the end.
  std::printf("field-by-field writes (%d writes): %8.3f ms\n", 1 + 2000 * 18, fieldBest * 1e3);
  std::printf("one write of the same bytes:      %8.3f ms\n", oneBest * 1e3);
  std::printf("ratio: %.1fx\n", fieldBest / oneBest);
  return 0;
}
