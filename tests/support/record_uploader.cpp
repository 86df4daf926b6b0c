// A stand-in uploader for tests: records how it was started beside itself,
// keeps a copy of the report it was handed, and lingers when told to.
//   <own dir>\uploader_record.txt    command line, process id, then one argument a line
//   <own dir>\uploader_received.dat  a copy of the file after /reportlog
//   <own dir>\uploader_write.txt     "refused" or "allowed": whether that file
//                                    could be opened for writing meanwhile
//   <own dir>\uploader_test.ini      [uploader] linger_ms=<ms before exiting>
//                                    [uploader] tamper_link=<path>: links that
//                                    file at path, then makes it read-only
//                                    [uploader] crash=1: dies of an access violation
//                                    once it has recorded and lingered
//                                    [uploader] scanner=<hold_file.exe>: leaves the
//                                    file held by a scanner that shares no deletion
//   <own dir>\uploader_scanner.txt   the scanner's process id
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "common/handles.h"

namespace {

std::wstring OwnDir() {
  wchar_t buffer[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer);
  return path.substr(0, path.find_last_of(L'\\'));
}

bool WriteText(const std::wstring& path, const std::wstring& text) {
  psp::UniqueHandle file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) return false;
  const auto size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  DWORD written = 0;
  return ::WriteFile(file.get(), text.data(), size, &written, nullptr) && written == size;
}

// Starts hold_file.exe as a scanner on the report and waits until it holds
// it; the scanner outlives this process, and the test ends it.
void LeaveHeldByAScanner(const std::wstring& dir, const std::wstring& holder, const wchar_t* report) {
  const std::wstring event = L"psp_uploader_scanner-" + std::to_wstring(::GetCurrentProcessId());
  const psp::UniqueHandle opened(::CreateEventW(nullptr, TRUE, FALSE, event.c_str()));
  std::wstring commandLine =
      L"\"" + holder + L"\" \"" + report + L"\" 60000 --scanner " + event;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!opened || !::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &started))
    return;
  const psp::UniqueHandle process(started.hProcess), thread(started.hThread);
  const HANDLE either[] = {opened.get(), process.get()};
  if (::WaitForMultipleObjects(2, either, FALSE, 30000) == WAIT_OBJECT_0)
    WriteText(dir + L"\\uploader_scanner.txt", std::to_wstring(started.dwProcessId));
}

}  // namespace

int wmain() {
  const std::wstring dir = OwnDir();
  const wchar_t* commandLine = ::GetCommandLineW();
  std::wstring record = commandLine;
  record += L"\n" + std::to_wstring(::GetCurrentProcessId());

  int argc = 0;
  psp::UniqueLocalMem argvMemory(::CommandLineToArgvW(commandLine, &argc));
  auto argv = static_cast<wchar_t**>(argvMemory.get());
  for (int i = 0; argv && i < argc; ++i) {
    record += L"\n";
    record += argv[i];
    if (i > 0 && std::wstring(argv[i - 1]) == L"/reportlog") {
      ::CopyFileW(argv[i], (dir + L"\\uploader_received.dat").c_str(), FALSE);
      psp::UniqueHandle writer(::CreateFileW(argv[i], GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
      WriteText(dir + L"\\uploader_write.txt", writer ? L"allowed" : L"refused");
      wchar_t link[MAX_PATH] = {};
      ::GetPrivateProfileStringW(L"uploader", L"tamper_link", L"", link, MAX_PATH,
                                 (dir + L"\\uploader_test.ini").c_str());
      if (link[0] && ::CreateHardLinkW(link, argv[i], nullptr))
        ::SetFileAttributesW(argv[i], FILE_ATTRIBUTE_READONLY);
      wchar_t scanner[MAX_PATH] = {};
      ::GetPrivateProfileStringW(L"uploader", L"scanner", L"", scanner, MAX_PATH,
                                 (dir + L"\\uploader_test.ini").c_str());
      if (scanner[0]) LeaveHeldByAScanner(dir, scanner, argv[i]);
    }
  }

  // Written under another name first, so a reader never sees half a record.
  const std::wstring partial = dir + L"\\uploader_record.part";
  if (WriteText(partial, record))
    ::MoveFileExW(partial.c_str(), (dir + L"\\uploader_record.txt").c_str(),
                  MOVEFILE_REPLACE_EXISTING);

  const UINT lingerMs = ::GetPrivateProfileIntW(L"uploader", L"linger_ms", 0,
                                                (dir + L"\\uploader_test.ini").c_str());
  if (lingerMs > 0) ::Sleep(lingerMs);
  if (::GetPrivateProfileIntW(L"uploader", L"crash", 0, (dir + L"\\uploader_test.ini").c_str()) != 0) {
    // The unhandled fault ends the process with its code, as a crash does,
    // without calling up a debugger.
    ::SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
    *static_cast<volatile int*>(nullptr) = 0;
  }
  return 0;
}
