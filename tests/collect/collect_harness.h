#pragma once
// Runs the collection as a program of its own, for the Windows tests; the
// service's stand-in comes with it.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "report/report_reader.h"
#include "tests/support/stand_in_service.h"
#include "tests/support/test_support.h"
#include "tests/support/text.h"

namespace psp::test {

// What one run of collect_probe.exe collected, read back from the report it
// wrote.
struct ProbeRun {
  bool finished = false;  // the probe ended well and its report reads clean
  std::string channelOutput;  // what the service channel printed
  int32_t status = 0;         // CollectStartupRecords' status
  std::wstring reportPath;  // the report it wrote
  report::ReportHeader header;
  std::vector<report::ReportRecord> records;
  DWORD elapsedMs = 0;
  std::string output;  // everything the probe printed, for failure messages
  DWORD exitCode = 0;

  const report::ReportRecord* Find(uint32_t pid) const;
  // True when every record came from the service's table.
  bool FromService() const;
};

// Copies collect_probe.exe into dir under a name of its own, makes Wine report
// the given version ("win10", "win7") to it, runs it and reads its report.
ProbeRun RunProbe(const TempDir& dir, const std::wstring& version, const std::wstring& args = L"");

std::wstring IdleChildPath();

// Access lists for a child process: one that refuses every opener, and one
// that admits limited query access (and waiting) only.
inline constexpr wchar_t kRefusesEveryone[] = L"D:P";
inline constexpr wchar_t kLimitedQueryOnly[] = L"D:P(A;;0x101000;;;WD)";

// An idle child (IdleChildPath, with the given marker as its argument) whose
// access list can be replaced while it runs; terminated when the object ends.
class LockedChild {
 public:
  explicit LockedChild(const std::wstring& marker = L"locked");
  DWORD pid() const { return child_.pid(); }
  // Gives the process the access list sddl (protected: nothing inherited).
  bool Lock(const wchar_t* sddl);

 private:
  ChildProcess child_;
};

}  // namespace psp::test
