#include "tests/support/test_support.h"

#include <psapi.h>

#include <algorithm>
#include <cwctype>

#include "common/handles.h"
#include "common/tick_clock.h"

namespace psp::test {

std::wstring BinDir() {
  wchar_t buffer[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer);
  return path.substr(0, path.find_last_of(L'\\'));
}

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& out) {
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) return false;
  out.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!out.empty() && !::ReadFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &read,
                                  nullptr))
    return false;
  out.resize(read);
  return true;
}

bool WriteWholeFile(const std::wstring& path, const void* data, size_t size) {
  UniqueHandle file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return ::WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) &&
         written == size;
}

bool FileExists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::set<std::wstring> EntriesOf(const std::wstring& dir) {
  std::set<std::wstring> names;
  const std::wstring pattern = dir + (!dir.empty() && dir.back() == L'\\' ? L"*" : L"\\*");
  WIN32_FIND_DATAW data;
  const UniqueFindHandle find(::FindFirstFileW(pattern.c_str(), &data));
  if (!find) return names;
  do {
    std::wstring name = data.cFileName;
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towlower(c); });
    if (name != L"." && name != L"..") names.insert(name);
  } while (::FindNextFileW(find.get(), &data));
  return names;
}

bool ReadReport(const std::wstring& path, report::Report& out, std::string* why) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    if (why) *why = "the file cannot be read";
    return false;
  }
  if (const auto error = report::ParseReport(bytes, out)) {
    if (why) *why = error->what + " at byte " + std::to_string(error->offset);
    return false;
  }
  return true;
}

ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs,
                         const std::wstring& currentDir) {
  ProcessResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  UniqueHandle readEnd, writeEnd;
  if (!::CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0)) {
    result.startError = ::GetLastError();
    return result;
  }
  ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();
  startup.hStdInput = nullptr;
  PROCESS_INFORMATION info{};
  std::wstring buffer = commandLine;
  const DWORD begin = ::GetTickCount();
  if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        currentDir.empty() ? nullptr : currentDir.c_str(), &startup, &info)) {
    result.startError = ::GetLastError();
    return result;
  }
  result.started = true;
  UniqueHandle process(info.hProcess), thread(info.hThread);
  writeEnd.reset();

  // Drain the pipe while waiting so a talkative child cannot block on it.
  for (;;) {
    DWORD available = 0;
    while (::PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) &&
           available > 0) {
      char chunk[4096];
      DWORD got = 0;
      if (!::ReadFile(readEnd.get(), chunk, sizeof chunk, &got, nullptr) || got == 0) break;
      result.output.append(chunk, got);
    }
    const DWORD waited = ::GetTickCount() - begin;
    if (::WaitForSingleObject(process.get(), 10) == WAIT_OBJECT_0) {
      result.finished = true;
      break;
    }
    if (waited >= timeoutMs) break;
  }
  result.elapsedMs = ::GetTickCount() - begin;
  if (!result.finished) {
    ::TerminateProcess(process.get(), 0xDEAD);
    ::WaitForSingleObject(process.get(), 5000);
  }
  ::GetExitCodeProcess(process.get(), &result.exitCode);
  char chunk[4096];
  DWORD got = 0, available = 0;
  while (::PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) &&
         available > 0 && ::ReadFile(readEnd.get(), chunk, sizeof chunk, &got, nullptr) &&
         got > 0)
    result.output.append(chunk, got);
  return result;
}

ChildProcess::ChildProcess(const std::wstring& commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring buffer = commandLine;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
    return;
  process_.reset(info.hProcess);
  thread_.reset(info.hThread);
  pid_ = info.dwProcessId;
}

ChildProcess::~ChildProcess() {
  if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(process_.get(), 0);
    ::WaitForSingleObject(process_.get(), 5000);
  }
}

bool ChildProcess::WaitForStartUp(DWORD timeoutMs) const {
  const UniqueHandle reader(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid_));
  if (!reader) return false;
  const DWORD begin = ::GetTickCount();
  for (;;) {
    wchar_t path[MAX_PATH];
    if (::GetModuleFileNameExW(reader.get(), nullptr, path, MAX_PATH) != 0) return true;
    if (::GetTickCount() - begin >= timeoutMs ||
        ::WaitForSingleObject(process_.get(), 10) == WAIT_OBJECT_0)
      return false;
  }
}

DWORD ChildProcess::Wait(DWORD timeoutMs) {
  if (!process_) return STILL_ACTIVE;
  if (::WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = 0;
  ::GetExitCodeProcess(process_.get(), &code);
  return code;
}

namespace {

std::wstring FreshName(const std::wstring& programName) {
  const size_t dot = programName.rfind(L'.');
  return UniqueName(programName.substr(0, dot) + L"-") + programName.substr(dot);
}

}  // namespace

ProgramCopy::ProgramCopy(const std::wstring& programName, const std::wstring& toDir,
                         const std::wstring& version, const std::wstring& newName)
    : name_(newName.empty() ? FreshName(programName) : newName),
      path_(toDir + L"\\" + name_),
      copied_(::CopyFileW((BinDir() + L"\\" + programName).c_str(), path_.c_str(), FALSE)),
      version_(name_, version) {}

ProgramCopy::~ProgramCopy() {
  if (copied_) ::DeleteFileW(path_.c_str());
}

ProcessResult ProgramCopy::Run(const std::wstring& arguments, DWORD timeoutMs,
                               const std::wstring& currentDir) const {
  return RunProcess(Quote(path_) + (arguments.empty() ? L"" : L" " + arguments), timeoutMs,
                    currentDir);
}

std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

}  // namespace psp::test

namespace psp::test {

HeldFile::HeldFile(const std::wstring& path, DWORD holdMs, bool shareDelete)
    : child_(Quote(BinDir() + L"\\hold_file.exe") + L" " + Quote(path) + L" " +
             std::to_wstring(holdMs) + (shareDelete ? L" --share-delete" : L"")) {
  // Held once an open without sharing is refused; the child gets 10 s for it.
  held_ = child_.started() && RetryFor(10000, [&path] {
            const UniqueHandle probe(
                ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            return !probe && ::GetLastError() == ERROR_SHARING_VIOLATION;
          });
}

}  // namespace psp::test
