#pragma once
// Runs locations_probe, copied under a name of its own into a folder, and
// reads back its key=value lines and the stand-in OEM library's call log.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace psp::test {

// The stand-in OEM libraries of the build.
std::wstring OemStandIn(const std::wstring& variant);  // "full" or "int_only"

class ProbeFolder {
 public:
  // version: what Wine reports to the probe copy (empty: its default).
  explicit ProbeFolder(const std::wstring& version = L"");

  const std::wstring& dir() const { return dir_.path(); }
  const std::wstring& exe() const { return probe_.path(); }
  const std::wstring& exeName() const { return probe_.name(); }
  // Puts a stand-in OEM library beside the probe, answering as the INI text says.
  void AddOemLibrary(const std::wstring& variant, const std::string& ini);
  // The library's calls, one line each ("int 13", "str 12 260").
  std::vector<std::string> OemCalls() const;

  // Runs the probe with arguments; fills values from its output.
  ProcessResult Run(const std::wstring& args, std::map<std::string, std::string>& values,
                    DWORD timeoutMs = 60000) const;

 private:
  TempDir dir_;
  ProgramCopy probe_;
};

}  // namespace psp::test
