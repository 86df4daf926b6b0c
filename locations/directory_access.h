#pragma once
// The access list written on a new working directory, and the decisions
// around reading and writing it.
#include <windows.h>

#include "common/status.h"

namespace psp {

// DACL only and no protection flag: the directory keeps inheriting its
// parent's entries behind the two written here.
inline constexpr SECURITY_INFORMATION kDirectoryDaclWrite = DACL_SECURITY_INFORMATION;

// Deny Everyone (S-1-1-0) denyMask, then allow Users (S-1-5-32-545)
// allowMask, both inheritable by files and folders; nothing of any old list.
class DirectoryDacl {
 public:
  bool Build(DWORD allowMask, DWORD denyMask);
  PACL get() { return reinterpret_cast<PACL>(storage_); }

 private:
  alignas(DWORD) BYTE storage_[256] = {};
};

// Outcome of reading the current DACL: 0 to go on, else the failure.
// A null DACL is a failure too.
Status DaclReadStatus(DWORD readError, const ACL* dacl);

// What a working-directory operation returns after its access step: a
// failed access step is no failure of the operation, the directory exists.
constexpr Status StatusAfterAccessStep(Status grant) {
  return Failed(grant) ? kStatusFalse : grant;
}

}  // namespace psp
