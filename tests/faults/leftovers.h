#pragma once
// What a run may leave behind outside its sandbox: entries with the product's
// file names where a path that lost its directory would land, and processes
// started from the sandbox that still run.
#include <windows.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace psp::test {

class OutsideWatch {
 public:
  // Notes what the watched folders hold now.
  OutsideWatch();
  // Entries with one of the product's names that appeared since, as full paths.
  std::vector<std::wstring> NewProductEntries() const;

 private:
  std::vector<std::pair<std::wstring, std::set<std::wstring>>> before_;
};

// Ids of the running processes whose image lies below dir.
std::vector<DWORD> ProcessesRunningFrom(const std::wstring& dir);

// True when the file exists and nobody else has it open.
bool OpenableExclusively(const std::wstring& path);

}  // namespace psp::test
