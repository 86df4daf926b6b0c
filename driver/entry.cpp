#include "driver/entry.h"

#include <objbase.h>
#include <windows.h>

#include "driver/token_privilege.h"
#include "driver/zproc_startup_perf_reporter.h"

namespace psp {

int RunEntry() {
  // Neither result matters: without the privileges fewer processes can be opened.
  ZTokenPrivilege::EnablePrivilege(L"SeTakeOwnershipPrivilege", true);
  ZTokenPrivilege::EnablePrivilege(L"SeDebugPrivilege", true);

  const HRESULT com = ::CoInitialize(nullptr);
  {
    ZProcStartupPerfReporter reporter;
    reporter.SetMode(0);
    reporter.Run();
    // COM goes before the reporter: it is destroyed when this scope ends.
    if (SUCCEEDED(com)) ::CoUninitialize();
  }
  return 1;
}

}  // namespace psp
