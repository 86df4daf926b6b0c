#pragma once
// How many handles this process holds, from the system's handle list
// (the process handle count query reads zero under Wine).
#include <windows.h>

#include <cstdint>
#include <vector>

namespace psp::test {

inline long OwnHandleCount() {
  struct Entry {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ACCESS_MASK access;
  };
  struct List {
    ULONG count;
    Entry entries[1];
  };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  constexpr ULONG kSystemHandleInformation = 16;
  std::vector<uint8_t> buffer(1 << 16);
  for (;;) {
    ULONG needed = 0;
    const LONG status =
        query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status >= 0) break;
    if (buffer.size() >= (1u << 26)) return -1;
    buffer.resize(buffer.size() * 2);
  }
  const auto* list = reinterpret_cast<const List*>(buffer.data());
  long own = 0;
  for (ULONG i = 0; i < list->count; ++i)
    if (list->entries[i].ownerPid == ::GetCurrentProcessId()) ++own;
  return own;
}

}  // namespace psp::test
