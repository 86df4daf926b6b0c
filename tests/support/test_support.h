#pragma once
// Helpers for tests that run under Wine: real folders, real processes, the real registry.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace psp::test {

// The folder that holds the running test executable (and every program of the build).
std::wstring BinDir();

// A fresh folder under the system's temporary folder, removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

void RemoveTree(const std::wstring& path);

// Reads or writes a whole file; false when it cannot.
bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& out);
bool WriteWholeFile(const std::wstring& path, const void* data, size_t size);
bool FileExists(const std::wstring& path);

struct ProcessResult {
  bool started = false;
  bool finished = false;  // false: still running when the wait ended (then killed)
  DWORD exitCode = 0;
  std::string output;  // standard output and standard error
  DWORD elapsedMs = 0;
};

// Starts a command line, collects its output and waits at most timeoutMs.
ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 60000,
                         const std::wstring& currentDir = L"");

// A child that keeps running until the object ends (it is then terminated).
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(const std::wstring& commandLine);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  bool started() const { return info_.hProcess != nullptr; }
  DWORD pid() const { return info_.dwProcessId; }
  HANDLE handle() const { return info_.hProcess; }
  // Waits for the child to end; its exit code, or STILL_ACTIVE on a time-out.
  DWORD Wait(DWORD timeoutMs);

 private:
  PROCESS_INFORMATION info_{};
};

// Makes Wine report a Windows version ("win10", "win7", "winxp64") to every
// program of the given file name; an empty version removes the setting.
void SetWineVersionFor(const std::wstring& exeName, const std::wstring& version);

// Copies a program of the build under another name (so it can get its own
// Wine version) into a folder; returns the new full path.
std::wstring CopyProgram(const std::wstring& programName, const std::wstring& toDir,
                         const std::wstring& newName);

std::wstring Quote(const std::wstring& s);

}  // namespace psp::test

namespace psp::test {

// Another process holds the file open without sharing until the object ends.
class HeldFile {
 public:
  explicit HeldFile(const std::wstring& path, DWORD holdMs = 60000);
  bool held() const { return held_; }

 private:
  ChildProcess child_;
  bool held_ = false;
};

}  // namespace psp::test
