#pragma once
// Full file names and directories of loaded modules: where the program looks
// for what lies beside it (its log, the OEM library, its install directory).
#include <windows.h>

#include <string>

namespace psp {

// The module's full file name (module null: the process's executable). False
// when there is none or it does not fit 260 characters: a cut-off name would
// point into some other directory.
inline bool GetModuleFilePath(HMODULE module, std::wstring& out) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(module, buffer, MAX_PATH);
  if (length == 0) return false;
  if (length >= MAX_PATH) {
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  out.assign(buffer, length);
  return true;
}

// The directory of the module's file, ending in a backslash. False, out
// untouched, where GetModuleFilePath fails or the name holds no directory.
inline bool GetModuleDirectory(HMODULE module, std::wstring& out) {
  std::wstring path;
  if (!GetModuleFilePath(module, path)) return false;
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return false;
  out.assign(path, 0, slash + 1);
  return true;
}

// The module that holds this code. Null should the lookup fail, which names
// the executable to the functions above.
inline HMODULE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

}  // namespace psp
