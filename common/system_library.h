#pragma once
// Functions of the system's libraries that only some Windows versions
// export, found when the program runs: the program then loads on the
// versions without them and takes another way there.
#include <windows.h>

#include "common/handles.h"

namespace psp {

// A reference of its own to a library this process has loaded (kernel32 and
// ntdll always are), released by the owner; empty if it is not loaded.
inline UniqueLibrary HoldLoadedLibrary(const wchar_t* name) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(0, name, &module)) return UniqueLibrary();
  return UniqueLibrary(module);
}

// The export `name` of the held library as a function of type Fn; null when
// nothing is held or the library does not export it. Valid while the
// library is held.
template <typename Fn>
Fn ExportOf(const UniqueLibrary& library, const char* name) {
  if (!library) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library.get(), name)));
}

}  // namespace psp
