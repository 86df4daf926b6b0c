#pragma once
// Status helpers that read the thread's last error.
#include <windows.h>

#include "common/status.h"

namespace psp {

// The last error in HRESULT_FROM_WIN32 form (0 stays 0).
inline Status LastErrorStatus() { return StatusFromWin32(::GetLastError()); }

// The last error as a failure: E_FAIL when the last error is 0.
inline Status LastErrorFailure() { return FailureFromWin32(::GetLastError()); }

}  // namespace psp
