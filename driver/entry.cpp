#include "driver/entry.h"

#include <objbase.h>
#include <windows.h>

#include "common/handles.h"
#include "driver/token_privilege.h"
#include "driver/zproc_startup_perf_reporter.h"

namespace psp {
namespace {

void RunOnce() {
  // Neither result matters: without the privileges fewer processes can be opened.
  ZTokenPrivilege::EnablePrivilege(L"SeTakeOwnershipPrivilege", true);
  ZTokenPrivilege::EnablePrivilege(L"SeDebugPrivilege", true);

  const HRESULT com = ::CoInitialize(nullptr);
  ZProcStartupPerfReporter reporter;
  // Declared after the reporter, so COM goes before it, also on the way out
  // of a run that threw.
  ScopeExit uninitialize([com] {
    if (SUCCEEDED(com)) ::CoUninitialize();
  });
  reporter.SetMode(0);
  // Not consulted: a cycle that failed changes neither the run nor the exit code.
  reporter.Run();
}

}  // namespace

int RunEntry() {
  try {
    RunOnce();
  } catch (...) {
    // Memory ran out somewhere inside. The scopes left on the way here gave
    // back what they held (the service table's reader lock among them); the
    // exit code does not change.
  }
  return 1;
}

}  // namespace psp
