#pragma once
// The product's OEM query library "munpublic.dll" beside the program: loaded
// at most once, queried under a lock shared with the other processes.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/handles.h"
#include "locations/zlocker_event.h"

namespace psp {

inline constexpr wchar_t kOemLibraryName[] = L"munpublic.dll";

class OemLibrary {
 public:
  // Constructed by the program's start-up and never destroyed.
  static OemLibrary& Instance();

  // Loads "munpublic.dll" from the directory of the named module (none: the
  // executable). Only the first call looks; later ones report its outcome.
  bool Load(const wchar_t* moduleName = nullptr);

  // "QueryOEMInt"'s result, or 0 when the library lacks it.
  int32_t QueryInt(int32_t id, int32_t* value);
  // 1 when out received the "QueryOEMStrW" answer, else 0 and out unchanged.
  int32_t QueryString(int32_t id, std::wstring& out);

  HMODULE module() const { return module_.get(); }
  bool loadAttempted() const { return loadAttempted_ != 0; }
  ILockerMode* lock() const { return lock_.get(); }

 private:
  OemLibrary();
  FARPROC Export(const char* name) const;

  UniqueLibrary module_;
  std::unique_ptr<ZLockerEvent> lock_;
  int32_t loadAttempted_ = 0;
};

}  // namespace psp
