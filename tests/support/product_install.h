#pragma once
// A sandbox installation of the product for tests that run the real program:
// a temporary install directory holding a copy of proc_startup_perf.exe, named
// by "Install Path" in the prefix's real registry for the object's lifetime.
// Tests using it carry RESOURCE_LOCK product_install, since that value is
// machine-wide.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace psp::test {

class ProductInstall {
 public:
  ProductInstall();
  ~ProductInstall();
  ProductInstall(const ProductInstall&) = delete;
  ProductInstall& operator=(const ProductInstall&) = delete;

  const std::wstring& dir() const { return dir_.path(); }
  std::wstring operator/(const std::wstring& name) const { return dir_ / name; }
  const std::wstring& program() const { return program_.path(); }
  std::wstring localReport() const { return dir_ / L"AppData\\proc_startup_perf.dat"; }

  // Runs the installed program with the given arguments.
  ProcessResult Run(const std::wstring& arguments = L"", DWORD timeoutMs = 120000) const;

  // Sets "Install Path" to raw bytes of any type (null data: removes the value).
  bool SetInstallPathValue(DWORD type, const void* data, DWORD size) const;

 private:
  TempDir dir_;
  ProgramCopy program_{L"proc_startup_perf.exe", dir_.path(), L"", L"proc_startup_perf.exe"};
};

// The paths of the restart-deletion list (Session Manager's
// PendingFileRenameOperations), as registered.
std::vector<std::wstring> PendingDeletions();

// Removes the restart-deletion entries whose path starts with prefix.
void ForgetPendingDeletions(const std::wstring& prefix);

}  // namespace psp::test
