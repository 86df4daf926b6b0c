#include "locations/directory_hold.h"

#include "common/win_status.h"

namespace psp {
namespace {

DWORD AttributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return INVALID_FILE_ATTRIBUTES;
  return info.dwFileAttributes;
}

bool IsPlainFileOfOneName(const BY_HANDLE_FILE_INFORMATION& info, DWORD attributesByName) {
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  return (info.dwFileAttributes & kNotPlain) == 0 && attributesByName != INVALID_FILE_ATTRIBUTES &&
         (attributesByName & kNotPlain) == 0 && info.nNumberOfLinks == 1;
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

Status EnsurePlainFile(const std::wstring& path) {
  const UniqueHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr));
  if (!file) return LastErrorFailure();
  BY_HANDLE_FILE_INFORMATION info{};
  // By name as well, as for directories: Wine shows a link its host made only there.
  if (::GetFileInformationByHandle(file.get(), &info) &&
      IsPlainFileOfOneName(info, ::GetFileAttributesW(path.c_str())))
    return kStatusOk;
  return kNotAPlainFile;
}

}  // namespace psp
