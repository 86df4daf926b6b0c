#include "collect/nt_process.h"

#include <cstring>
#include <string>

namespace psp::NT {
namespace {

// Offsets in the other process's memory, from the public 64-bit layouts.
constexpr ULONG kProcessBasicInformation = 0;
constexpr ULONG kProcessIoCounters = 2;
constexpr ULONG kBasicInformationSize = 48;
constexpr size_t kPebBaseAddressOffset = 8;
constexpr size_t kPebSize = 712;
constexpr size_t kProcessParametersOffset = 0x20;
constexpr size_t kParametersSize = 128;
constexpr size_t kCommandLineLengthOffset = 0x70;
constexpr size_t kCommandLineBufferOffset = 0x78;

static_assert(sizeof(IO_COUNTERS) == 48);

bool ReadRemote(HANDLE process, uint64_t address, void* out, size_t size) {
  SIZE_T got = 0;
  return ::ReadProcessMemory(process, reinterpret_cast<LPCVOID>(address), out, size, &got) &&
         got == size;
}

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

void CNTProcess::LoadNtdll() {
  if (query_) return;
  wchar_t windowsDir[MAX_PATH] = {};
  // Without the Windows directory there is no full path to load from; the
  // entry point stays null and the next query tries again.
  const UINT length = ::GetSystemWindowsDirectoryW(windowsDir, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const std::wstring path = std::wstring(windowsDir) + L"\\system32\\ntdll.dll";
  ntdll_.Load(path.c_str());  // not consulted: without the library the lookup finds nothing
  query_ = reinterpret_cast<QueryInformationProcess>(
      reinterpret_cast<void*>(ntdll_.GetProc("ZwQueryInformationProcess")));
}

bool CNTProcess::QueryIoCounters(HANDLE process, IO_COUNTERS* counters) {
  LoadNtdll();
  if (!query_) return false;
  // An NTSTATUS succeeds by the same sign rule as a Status.
  return Succeeded(query_(process, kProcessIoCounters, counters, sizeof(IO_COUNTERS), nullptr));
}

bool CNTProcess::QueryCommandLine(HANDLE process, wchar_t* buffer, uint32_t limitBytes) {
  LoadNtdll();
  if (!query_) return false;
  uint8_t basic[kBasicInformationSize] = {};
  // Exactly 0 (STATUS_SUCCESS), not Succeeded(): the product has always
  // taken any other status here, informational ones included, as no answer.
  if (query_(process, kProcessBasicInformation, basic, kBasicInformationSize, nullptr) != 0)
    return false;
  uint8_t peb[kPebSize];
  if (!ReadRemote(process, Load64(basic + kPebBaseAddressOffset), peb, kPebSize)) return false;
  uint8_t parameters[kParametersSize];
  if (!ReadRemote(process, Load64(peb + kProcessParametersOffset), parameters, kParametersSize))
    return false;
  uint16_t length = 0;
  std::memcpy(&length, parameters + kCommandLineLengthOffset, sizeof length);
  if (limitBytes == 0 || length == 0) return false;
  const uint32_t bytes = length < limitBytes ? length : limitBytes;
  return ReadRemote(process, Load64(parameters + kCommandLineBufferOffset), buffer, bytes);
}

}  // namespace psp::NT
