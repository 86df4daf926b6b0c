// hold_file.exe <path> <milliseconds>: opens (or creates) a file without
// sharing and keeps it open for that long, so tests can meet a file in use.
#include <windows.h>

#include <cwchar>

#include "common/handles.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const DWORD holdMs = static_cast<DWORD>(_wtol(argv[2]));
  psp::UniqueHandle file;
  for (int attempt = 0; attempt < 1000 && !file; ++attempt) {
    file.reset(::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) ::Sleep(10);
  }
  if (!file) return 2;
  ::Sleep(holdMs);
  return 0;
}
