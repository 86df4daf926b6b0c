#pragma once
// Helpers for tests that run under Wine: real folders, real processes, the
// real registry, program copies with a Windows version of their own.
#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/handles.h"
#include "report/report_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unique_name.h"
#include "tests/support/wine_version.h"

namespace psp::test {

// The folder that holds the running test executable (and every program of the build).
std::wstring BinDir();

// Reads or writes a whole file; false when it cannot.
bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& out);
bool WriteWholeFile(const std::wstring& path, const void* data, size_t size);
bool FileExists(const std::wstring& path);
// Names of the entries of a folder (without "." and ".."), lowercase.
std::set<std::wstring> EntriesOf(const std::wstring& dir);
// Reads the report file at path and decodes it with the product's reader.
// False when it cannot be read or does not decode; why, when given, then
// says which (and at what byte).
bool ReadReport(const std::wstring& path, report::Report& out, std::string* why = nullptr);

struct ProcessResult {
  bool started = false;
  DWORD startError = 0;   // the system's error when the pipe or the process could not be made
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
  bool started() const { return process_.valid(); }
  DWORD pid() const { return pid_; }
  HANDLE handle() const { return process_.get(); }
  // Waits for the child to end; its exit code, or STILL_ACTIVE on a time-out.
  DWORD Wait(DWORD timeoutMs);
  // Waits until the child is through its start-up as another process sees
  // it: its loader lists its own module, so its image path and command line
  // can be read. Under load Wine takes its time over a new process, and a
  // read before that fails. False when timeoutMs passed first.
  bool WaitForStartUp(DWORD timeoutMs = 30000) const;

 private:
  UniqueHandle process_;
  UniqueHandle thread_;
  DWORD pid_ = 0;
};

// A copy of a program of the build in a folder, under a fresh name made from
// the program's (or the one given), that Wine shows the given Windows version
// while the object lives (empty: Wine's default); removed when it ends.
class ProgramCopy {
 public:
  ProgramCopy(const std::wstring& programName, const std::wstring& toDir,
              const std::wstring& version = L"", const std::wstring& newName = L"");
  ~ProgramCopy();
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  bool ready() const { return copied_ && version_.set(); }
  const std::wstring& name() const { return name_; }
  const std::wstring& path() const { return path_; }
  // Runs the copy; arguments follow its quoted path after a space.
  ProcessResult Run(const std::wstring& arguments = L"", DWORD timeoutMs = 60000,
                    const std::wstring& currentDir = L"") const;

 private:
  std::wstring name_;
  std::wstring path_;
  bool copied_;
  WineVersionScope version_;
};

std::wstring Quote(const std::wstring& s);

}  // namespace psp::test

namespace psp::test {

// Another process holds the file open until the object ends: without
// sharing, or (shareDelete) for reading with every sharing, deletion too.
class HeldFile {
 public:
  explicit HeldFile(const std::wstring& path, DWORD holdMs = 60000, bool shareDelete = false);
  bool held() const { return held_; }

 private:
  ChildProcess child_;
  bool held_ = false;
};

}  // namespace psp::test
