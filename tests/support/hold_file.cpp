// hold_file.exe <path> <milliseconds> [--share-delete | --scanner EVENT]:
// opens (or creates) a file and keeps it open for that long, so tests can
// meet a file in use: without sharing; with --share-delete as an indexer
// reads it, for reading and sharing everything (deletion and renaming
// included); with --scanner as a scanner reads it, an existing file for
// reading, sharing reading only, and the named event EVENT is set once it
// is open.
#include <windows.h>

#include <cwchar>

#include "common/handles.h"
#include "common/tick_clock.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const DWORD holdMs = static_cast<DWORD>(_wtol(argv[2]));
  const bool shareDelete = argc > 3 && std::wcscmp(argv[3], L"--share-delete") == 0;
  const bool scanner = argc > 4 && std::wcscmp(argv[3], L"--scanner") == 0;
  const DWORD access = shareDelete || scanner ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD share = shareDelete ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                      : scanner   ? FILE_SHARE_READ
                                  : 0;
  psp::UniqueHandle file;
  // Another process may have the file open for a moment: 10 s to get in.
  if (!psp::RetryFor(10000, [&] {
        file.reset(::CreateFileW(argv[1], access, share, nullptr, scanner ? OPEN_EXISTING : OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        return file.valid();
      }))
    return 2;
  if (scanner) {
    const psp::UniqueHandle opened(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]));
    if (!opened || !::SetEvent(opened.get())) return 2;
  }
  ::Sleep(holdMs);
  return 0;
}
