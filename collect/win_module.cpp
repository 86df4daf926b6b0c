#include "collect/win_module.h"

#include "common/win_status.h"

namespace psp::WinMod {

CWinModule::~CWinModule() { module_.reset(); }

Status CWinModule::Load(const wchar_t* path) {
  HMODULE loaded = ::LoadLibraryW(path);
  if (loaded == nullptr) return LastErrorFailure();
  Free();
  module_.reset(loaded);
  return kStatusOk;
}

void CWinModule::Free() { module_.reset(); }

FARPROC CWinModule::GetProc(const char* name) const {
  if (!module_) return nullptr;
  return ::GetProcAddress(module_.get(), name);
}

}  // namespace psp::WinMod
