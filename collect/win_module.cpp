#include "collect/win_module.h"

#include "common/win_status.h"

namespace WinMod {

CWinModule::~CWinModule() { module_.reset(); }

psp::Status CWinModule::Load(const wchar_t* path) {
  HMODULE loaded = ::LoadLibraryW(path);
  if (loaded == nullptr) return psp::LastErrorFailure();
  Free();
  module_.reset(loaded);
  return psp::kStatusOk;
}

void CWinModule::Free() { module_.reset(); }

FARPROC CWinModule::GetProc(const char* name) const {
  if (!module_) return nullptr;
  return ::GetProcAddress(module_.get(), name);
}

}  // namespace WinMod
