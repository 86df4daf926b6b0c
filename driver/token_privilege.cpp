#include "driver/token_privilege.h"

#include <windows.h>

#include "common/handles.h"
#include "common/win_status.h"

namespace psp {

Status ZTokenPrivilege::EnablePrivilege(const wchar_t* name, bool enable) {
  UniqueHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.put()))
    return LastErrorFailure();

  LUID luid{};
  if (!::LookupPrivilegeValueW(nullptr, name, &luid)) return LastErrorFailure();

  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Luid = luid;
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : SE_PRIVILEGE_REMOVED;
  // Success here means the call worked; ERROR_NOT_ALL_ASSIGNED is not a failure.
  if (!::AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr,
                               nullptr))
    return LastErrorFailure();
  return kStatusOk;
}

}  // namespace psp
