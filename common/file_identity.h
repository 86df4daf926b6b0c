#pragma once
// Which file an open handle reaches: its volume and its index there. Two
// handles with the same identity reach the same file, whatever names they
// were opened by.
#include <windows.h>

namespace psp {

struct FileIdentity {
  DWORD volume = 0, indexHigh = 0, indexLow = 0;
  bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity IdentityIn(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// False when the handle's information cannot be read.
inline bool IdentityOf(HANDLE file, FileIdentity& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return false;
  out = IdentityIn(info);
  return true;
}

}  // namespace psp
