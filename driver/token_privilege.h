#pragma once
// Enables (or removes) a privilege in the current process's token.
#include "common/status.h"

namespace psp {

class ZTokenPrivilege {
 public:
  // 0 on success, also when the token does not hold the privilege; otherwise
  // the last error in HRESULT_FROM_WIN32 form, E_FAIL when that error is 0.
  // false removes the privilege.
  static Status EnablePrivilege(const wchar_t* name, bool enable);
};

}  // namespace psp
