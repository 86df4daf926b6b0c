// Test-only stand-in for the product's OEM query library. Its answers come
// from "munpublic.ini" beside the DLL; every call it receives is appended to
// "munpublic.log" there ("int <id>" or "str <id> <capacity>").
//
// munpublic.ini:
//   [int]  <id>=<result>            (missing id: -1)
//   [str]  <id>=<text>              (missing id: failure, capacity unchanged)
//          <id>.repeat=<n>          (the text n times over)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "common/handles.h"

namespace {

// The DLL's folder with the given file name behind it.
void BesideDll(const wchar_t* name, wchar_t (&out)[MAX_PATH]) {
  HMODULE self = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&BesideDll), &self);
  out[0] = 0;
  ::GetModuleFileNameW(self, out, MAX_PATH);
  wchar_t* slash = std::wcsrchr(out, L'\\');
  if (!slash) return;
  slash[1] = 0;
  std::wcsncat(out, name, MAX_PATH - std::wcslen(out) - 1);
}

void Record(const char* line) {
  wchar_t path[MAX_PATH];
  BesideDll(L"munpublic.log", path);
  psp::UniqueHandle log(::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, 0, nullptr));
  if (!log) return;
  DWORD written = 0;
  ::WriteFile(log.get(), line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
}

}  // namespace

extern "C" __declspec(dllexport) int32_t QueryOEMInt(int32_t id, int32_t* /*value*/) {
  char line[64];
  std::snprintf(line, sizeof line, "int %d\n", id);
  Record(line);
  wchar_t ini[MAX_PATH], key[16];
  BesideDll(L"munpublic.ini", ini);
  std::swprintf(key, 16, L"%d", id);
  return static_cast<int32_t>(::GetPrivateProfileIntW(L"int", key, -1, ini));
}

#ifndef PSP_OEM_INT_ONLY
extern "C" __declspec(dllexport) int32_t QueryOEMStrW(int32_t id, wchar_t* buffer,
                                                      ULONG_PTR* capacity) {
  char line[96];
  std::snprintf(line, sizeof line, "str %d %llu\n", id,
                static_cast<unsigned long long>(*capacity));
  Record(line);
  wchar_t ini[MAX_PATH], key[32], text[1024] = {};
  BesideDll(L"munpublic.ini", ini);
  std::swprintf(key, 32, L"%d", id);
  const DWORD length = ::GetPrivateProfileStringW(L"str", key, L"", text, 1024, ini);
  if (length == 0) return 0;
  std::swprintf(key, 32, L"%d.repeat", id);
  const UINT repeat = ::GetPrivateProfileIntW(L"str", key, 1, ini);
  const ULONG_PTR total = static_cast<ULONG_PTR>(length) * repeat;
  if (total + 1 > *capacity) {
    *capacity = total;
    return 0;
  }
  for (UINT i = 0; i < repeat; ++i) std::wmemcpy(buffer + i * length, text, length);
  buffer[total] = 0;
  return 1;
}
#endif
