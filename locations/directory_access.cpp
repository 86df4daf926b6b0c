#include "locations/directory_access.h"

namespace psp {
namespace {

constexpr BYTE kInheritFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// A SID of at most two sub-authorities, built in place from its numeric form.
struct SmallSid {
  alignas(DWORD) BYTE bytes[SECURITY_MAX_SID_SIZE] = {};
  PSID get() { return bytes; }
  bool Init(SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD first, DWORD second = 0) {
    if (!::InitializeSid(get(), &authority, count)) return false;
    *::GetSidSubAuthority(get(), 0) = first;
    if (count > 1) *::GetSidSubAuthority(get(), 1) = second;
    return true;
  }
};

}  // namespace

bool DirectoryDacl::Build(DWORD allowMask, DWORD denyMask) {
  SmallSid everyone, users;
  if (!everyone.Init(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID) ||
      !users.Init(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS))
    return false;
  // Canonical order: denied entries ahead of allowed ones.
  return ::InitializeAcl(get(), sizeof storage_, ACL_REVISION) &&
         ::AddAccessDeniedAceEx(get(), ACL_REVISION, kInheritFlags, denyMask, everyone.get()) &&
         ::AddAccessAllowedAceEx(get(), ACL_REVISION, kInheritFlags, allowMask, users.get());
}

Status DaclReadStatus(DWORD readError, const ACL* dacl) {
  if (readError != ERROR_SUCCESS) return FailureFromWin32(readError);
  return dacl ? kStatusOk : kStatusFail;
}

}  // namespace psp
