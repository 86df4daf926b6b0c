#include "locations/directory_hold.h"

#include "common/win_status.h"

namespace psp {
namespace {

DWORD AttributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return INVALID_FILE_ATTRIBUTES;
  return info.dwFileAttributes;
}

}  // namespace

Status HoldPlainDirectory(const std::wstring& dir, DWORD access, UniqueHandle& out) {
  out.reset(::CreateFileW(dir.c_str(), access | FILE_LIST_DIRECTORY,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!out) return LastErrorFailure();
  // Asked by name as well, once the name can no longer change: Wine shows a
  // link that its host made only there.
  if (IsPlainDirectory(AttributesOf(out.get())) && IsPlainDirectory(::GetFileAttributesW(dir.c_str())))
    return kStatusOk;
  out.reset();
  return kNotAPlainDirectory;
}

}  // namespace psp
