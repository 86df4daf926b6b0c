// hold_directory.exe <path> <milliseconds> <event>: opens a directory with
// delete access, sharing everything, as an indexer or a scanner may, sets
// the named event (which the caller made) once it is open, and keeps it open
// for that long. Exit code 1000 + the error when it cannot open it.
#include <windows.h>

#include <cwchar>

#include "common/handles.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  const DWORD holdMs = static_cast<DWORD>(_wtol(argv[2]));
  const psp::UniqueHandle dir(::CreateFileW(argv[1], DELETE | FILE_LIST_DIRECTORY,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                            nullptr));
  if (!dir) return 1000 + static_cast<int>(::GetLastError());
  if (const psp::UniqueHandle opened(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3])); opened)
    ::SetEvent(opened.get());
  ::Sleep(holdMs);
  return 0;
}
