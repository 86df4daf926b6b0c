#include "collect/version_gate.h"

#include <windows.h>

#include "common/windows_version.h"

namespace psp {
namespace {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);

bool RunsUnderWow64() {
  static HMODULE kernel32 = nullptr;
  static IsWow64ProcessFn isWow64 = nullptr;
  if (!kernel32) kernel32 = ::GetModuleHandleW(L"kernel32");
  if (kernel32 && !isWow64)
    isWow64 = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(::GetProcAddress(kernel32, "IsWow64Process")));
  if (!isWow64) return false;
  BOOL flag = TRUE;
  if (!isWow64(::GetCurrentProcess(), &flag)) flag = FALSE;
  return flag != FALSE;
}

}  // namespace

bool ServicePathApplies() { return RunsUnderWow64() || ReportsAtLeast62(); }

}  // namespace psp
