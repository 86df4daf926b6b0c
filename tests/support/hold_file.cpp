// hold_file.exe <path> <milliseconds>: opens (or creates) a file without
// sharing and keeps it open for that long, so tests can meet a file in use.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const DWORD holdMs = static_cast<DWORD>(_wtol(argv[2]));
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 1000 && file == INVALID_HANDLE_VALUE; ++attempt) {
    file = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ::Sleep(10);
  }
  if (file == INVALID_HANDLE_VALUE) return 2;
  ::Sleep(holdMs);
  ::CloseHandle(file);
  return 0;
}
