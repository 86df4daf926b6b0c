#include "log/tray_log.h"

#include <shlwapi.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <cwchar>

#include "common/module_file_name.h"
#include "common/tick_clock.h"

namespace psp {
namespace {

// dir + name into a fixed path; false (path left empty) when it does not fit.
bool CopyIntoFixedPath(wchar_t (&out)[TrayLog::kPathChars], const std::wstring& dir,
                       const wchar_t* name) {
  const std::wstring path = dir + name;
  if (path.size() >= TrayLog::kPathChars) return false;
  std::wmemcpy(out, path.c_str(), path.size() + 1);
  return true;
}

void WriteChars(HANDLE file, const wchar_t* text) {
  DWORD written = 0;
  ::WriteFile(file, text, static_cast<DWORD>(std::wcslen(text) * sizeof(wchar_t)), &written,
              nullptr);
}

}  // namespace

std::wstring ProgramDirectory() {
  // No name, or one cut off at the buffer (on XP without its terminator):
  // no directory, rather than the current one or a wrong one.
  std::wstring dir;
  if (!GetModuleDirectory(nullptr, dir)) return L"";
  return dir;
}

TrayLog& TrayLog::Instance() {
  static TrayLog log(ProgramDirectory());
  return log;
}

TrayLog::TrayLog(const std::wstring& directory) {
  // Without the program's directory "log\" would land in the current one.
  if (directory.empty()) return;
  const std::wstring logDir = directory + L"log\\";
  // Not consulted: the log itself lies beside the program, not in "log\".
  if (!::PathFileExistsW(logDir.c_str())) ::CreateDirectoryW(logDir.c_str(), nullptr);
  const bool fits = CopyIntoFixedPath(logPath_, directory, L"tovintray.log") &&
                    CopyIntoFixedPath(enableMarkerPath_, directory, L"debug.log");
  if (fits && ::PathFileExistsW(enableMarkerPath_)) enabled_ = 1;
}

void TrayLog::Write(const wchar_t* format, ...) {
  if (!RetryFor(kLockWaitMs, [this] { return lock_.TryEnter(); })) return;
  ScopeExit leave([this] { lock_.Leave(); });
  if (!enabled_) return;

  wchar_t message[kMessageChars + 1] = {};
  va_list args;
  va_start(args, format);
  _vsnwprintf(message, kMessageChars, format, args);
  va_end(args);
  message[kMessageChars] = L'\0';
  WriteLine(message);
}

void TrayLog::WriteLine(const wchar_t* message) {
  UniqueHandle file;
  if (::PathFileExistsW(logPath_)) {
    file.reset(::CreateFileW(logPath_, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
  } else {
    file.reset(::CreateFileW(logPath_, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const uint8_t mark[2] = {0xFF, 0xFE};
    DWORD written = 0;
    if (!::WriteFile(file.get(), mark, sizeof mark, &written, nullptr)) return;
  }
  // The line is appended; neither the move nor the writes below are
  // consulted, a line that cannot be written is simply missing.
  ::SetFilePointer(file.get(), 0, nullptr, FILE_END);

  wchar_t stamp[100] = {};
  const __time64_t now = _time64(nullptr);
  struct tm local{};
  _localtime64_s(&local, &now);
  std::wcsftime(stamp, 100, L"%Y-%m-%d %H:%M:%S", &local);

  WriteChars(file.get(), stamp);
  WriteChars(file.get(), L"\t");
  WriteChars(file.get(), message);
  WriteChars(file.get(), L"\r\n");
}

}  // namespace psp
