#pragma once
// A loaded library, released when the object ends.
#include <windows.h>

#include "common/handles.h"
#include "common/status.h"

namespace psp::WinMod {

class CWinModule {
 public:
  CWinModule() = default;
  virtual ~CWinModule();
  CWinModule(const CWinModule&) = delete;
  CWinModule& operator=(const CWinModule&) = delete;

  // 0, or the load's error as a status; a library held before stays held on
  // failure and is freed on success.
  Status Load(const wchar_t* path);
  virtual void Free();
  // Null when nothing is loaded or the name is not exported.
  FARPROC GetProc(const char* name) const;

 private:
  UniqueLibrary module_;
};

}  // namespace psp::WinMod
