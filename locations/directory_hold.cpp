#include "locations/directory_hold.h"

#include <cstdint>

#include "common/file_identity.h"
#include "common/handles.h"
#include "common/nt_file.h"
#include "common/win_status.h"
#include "locations/ini_text.h"
#include "locations/reparse_rules.h"

namespace psp {
namespace {

struct EntryFacts {
  uint32_t attributes = kInvalidAttributes;
  uint32_t tag = 0;
  uint32_t links = 0;
  FileIdentity identity;
};

// What an open handle shows of its file.
bool FactsOf(HANDLE handle, EntryFacts& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  if (!QueryAttributesAndTag(handle, out.attributes, out.tag)) return false;
  out.links = info.nNumberOfLinks;
  out.identity = IdentityIn(info);
  return true;
}

// What a directory listing shows of the entry at path: its attributes and,
// for a reparse point, the tag. Wine shows a link that its host made only
// here, and with tag 0.
bool ListedOwnEntry(const std::wstring& path, bool directory) {
  WIN32_FIND_DATAW found{};
  if (!UniqueFindHandle(::FindFirstFileW(path.c_str(), &found))) return false;
  const uint32_t tag = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? found.dwReserved0 : 0;
  return directory ? IsOwnDirectory(found.dwFileAttributes, tag)
                   : IsOwnFile(found.dwFileAttributes, tag, 1);
}

}  // namespace

Status HoldPlainDirectory(const std::wstring& dir, DWORD access, UniqueHandle& out) {
  out.reset(::CreateFileW(dir.c_str(), access | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                          nullptr));
  if (!out) return LastErrorFailure();
  EntryFacts held;
  if (FactsOf(out.get(), held) && IsOwnDirectory(held.attributes, held.tag) &&
      ListedOwnEntry(dir, true))
    return kStatusOk;
  out.reset();
  return kNotAPlainDirectory;
}

Status HoldPlainFile(HANDLE dir, const std::wstring& dirPath, const std::wstring& name,
                     UniqueHandle& out) {
  out.reset(OpenInDirectory(dir, name, FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, true));
  if (!out) return LastErrorFailure();
  const std::wstring path = dirPath + L"\\" + name;
  EntryFacts held, named;
  // The path leads to the held file (asked once the name can no longer
  // change), and the listing shows no link there either.
  const UniqueHandle byName(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
  if (FactsOf(out.get(), held) && IsOwnFile(held.attributes, held.tag, held.links) && byName &&
      FactsOf(byName.get(), named) && named.identity == held.identity &&
      ListedOwnEntry(path, false))
    return kStatusOk;
  out.reset();
  return kNotAPlainFile;
}

Status WriteIniValueThroughHold(HANDLE dir, const std::wstring& name, HANDLE held,
                                const char* section, const char* key, const std::string& value) {
  const UniqueHandle file(OpenInDirectory(dir, name, GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0, true));
  FileIdentity heldIdentity, fileIdentity;
  if (!file || !IdentityOf(held, heldIdentity) || !IdentityOf(file.get(), fileIdentity) ||
      heldIdentity != fileIdentity)
    return kNotAPlainFile;
  LARGE_INTEGER size{};
  constexpr LONGLONG kLargestSettingsFile = 16 << 20;
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > kLargestSettingsFile) return kStatusFail;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD done = 0;
  if (!bytes.empty() &&
      (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) ||
       done != bytes.size()))
    return LastErrorFailure();
  const std::string text = SetIniValue(bytes, section, key, value);
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) ||
      !::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &done, nullptr) ||
      done != text.size() || !::SetEndOfFile(file.get()))
    return LastErrorFailure();
  return kStatusOk;
}

}  // namespace psp
