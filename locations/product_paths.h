#pragma once
// Where the product lives: its registry key, names, install directory and
// working directories.
#include <windows.h>

#include <string>

#include "common/status.h"

namespace psp {

class ProductPaths {
 public:
  // The one object; constructed (names resolved through the OEM library) on first use.
  static ProductPaths& Instance();

  // The install directory from "Install Path", else the module's directory.
  Status GetInstallDir(std::wstring& out, bool ownModule);

  // <install dir>\Cfg, \AppData, \Temp; with create true, missing directories
  // are made. Statuses: negative failure, 0 created, kStatusFalse nothing to
  // create (or the access step failed). Defined in working_directories.cpp,
  // beside the creation and the access step they use.
  Status GetCfgDir(std::wstring& out, bool create, bool ownModule);
  Status GetAppDataDir(std::wstring& out, bool create, bool ownModule);
  Status GetTempDir(std::wstring& out, bool create, bool ownModule);

  // 0 when a directory was created, kStatusFalse when none had to be,
  // negative when a creation failed.
  static Status CreateDirectoryChain(const std::wstring& path, DWORD attributes);
  // Before version 6 only: writes the two-entry access list. 0 on success or
  // when skipped, negative on a failed platform call, kStatusFalse when the
  // list could not be built.
  static Status GrantDirectoryAccess(const std::wstring& path, DWORD allowMask, DWORD denyMask);

  const std::wstring& registryKey() const { return registryKey_; }
  const std::wstring& productName() const { return productName_; }
  const std::wstring& recycleName() const { return recycleName_; }

  ProductPaths();  // runs the name resolution

 private:
  // <install dir> + name by the shell's append rule, created on request.
  Status GetWorkingDir(const wchar_t* name, std::wstring& out, bool create, bool ownModule);

  std::wstring registryKey_;
  std::wstring productName_;
  std::wstring recycleName_;
};

}  // namespace psp
