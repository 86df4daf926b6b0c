// The working directories below the install directory, their creation and
// the access list given to them on systems before version 6.
#include <windows.h>
#include <aclapi.h>
#include <shlwapi.h>

#include "common/file_information.h"
#include "common/handles.h"
#include "common/windows_version.h"
#include "common/win_status.h"
#include "locations/directory_access.h"
#include "locations/directory_hold.h"
#include "locations/install_path_value.h"
#include "locations/product_paths.h"

namespace psp {

Status ProductPaths::GetWorkingDir(const wchar_t* name, std::wstring& out, bool create,
                                   bool ownModule) {
  std::wstring installDir;
  const Status status = GetInstallDir(installDir, ownModule);
  if (Failed(status)) return status;
  // An empty or relative "Install Path" names no directory of its own: the
  // subdirectory would be taken relative to whatever the current directory
  // happens to be.
  if (!IsAbsoluteInstallDir(std::wstring_view(installDir))) return FailureFromWin32(ERROR_PATH_NOT_FOUND);
  wchar_t buffer[MAX_PATH] = {};
  if (installDir.size() >= MAX_PATH || (installDir.copy(buffer, MAX_PATH - 1),
                                        !::PathAppendW(buffer, name)))
    return FailureFromWin32(ERROR_FILENAME_EXCED_RANGE);  // out untouched: no half path
  out = buffer;
  if (!create) return status;
  // Only a directory made just now gets the access step.
  const Status created = CreateDirectoryChain(out, FILE_ATTRIBUTE_NORMAL);
  if (created != kStatusOk) return created;
  return StatusAfterAccessStep(GrantDirectoryAccess(out, FILE_ALL_ACCESS, 0));
}

Status ProductPaths::GetCfgDir(std::wstring& out, bool create, bool ownModule) {
  return GetWorkingDir(L"Cfg", out, create, ownModule);
}

Status ProductPaths::GetAppDataDir(std::wstring& out, bool create, bool ownModule) {
  return GetWorkingDir(L"AppData", out, create, ownModule);
}

Status ProductPaths::GetTempDir(std::wstring& out, bool create, bool ownModule) {
  return GetWorkingDir(L"Temp", out, create, ownModule);
}

Status ProductPaths::CreateDirectoryChain(const std::wstring& path, DWORD attributes) {
  std::wstring chain = path;
  if (!chain.empty() && chain.back() != L'\\') chain += L'\\';
  bool created = false;
  for (size_t end = chain.find(L'\\'); end != std::wstring::npos;
       end = chain.find(L'\\', end + 1)) {
    const std::wstring prefix = chain.substr(0, end);
    if (::GetFileAttributesW(prefix.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    if (!::CreateDirectoryW(prefix.c_str(), nullptr)) return LastErrorFailure();
    // Through the new directory's own handle, as the access list: a link
    // put in its place meanwhile keeps the attributes of what it leads to.
    UniqueHandle dir;
    if (Succeeded(HoldPlainDirectory(prefix, FILE_WRITE_ATTRIBUTES, dir))) {
      // Not consulted: the directory is there whatever its attributes.
      SetAttributesByHandle(dir.get(), attributes);
    }
    created = true;
  }
  return created ? kStatusOk : kStatusFalse;
}

Status ProductPaths::GrantDirectoryAccess(const std::wstring& path, DWORD allowMask,
                                          DWORD denyMask) {
  if (IsVistaOrLater()) return kStatusOk;
  // Read and written through the directory's own handle: a junction put in
  // its place after it was made is refused, never followed to its target.
  UniqueHandle dir;
  const Status held = HoldPlainDirectory(path, READ_CONTROL | WRITE_DAC, dir);
  if (Failed(held)) return held;
  PACL current = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD readError = ::GetSecurityInfo(dir.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, &current, nullptr, &descriptor);
  UniqueLocalMem descriptorOwner(descriptor);
  ::SetLastError(readError);
  const Status read = DaclReadStatus(readError, current);
  if (Failed(read)) return read;

  DirectoryDacl dacl;
  if (!dacl.Build(allowMask, denyMask)) return kStatusFalse;
  const DWORD writeError = ::SetSecurityInfo(dir.get(), SE_FILE_OBJECT, kDirectoryDaclWrite,
                                             nullptr, nullptr, dacl.get(), nullptr);
  ::SetLastError(writeError);
  if (writeError != ERROR_SUCCESS) return FailureFromWin32(writeError);
  return kStatusOk;
}

}  // namespace psp
