#include "locations/directory_hold.h"

#include <cstdint>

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
};

ReparseTagQuery tagQuery = QueryReparseTag;

// What an open handle shows of its file.
bool FactsOf(HANDLE handle, EntryFacts& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info) ||
      !ReparseTagOf(info.dwFileAttributes, [handle](uint32_t& tag) { return tagQuery(handle, tag); },
                    out.tag))
    return false;
  out.attributes = info.dwFileAttributes;
  out.links = info.nNumberOfLinks;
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

void SetReparseTagQuery(ReparseTagQuery query) { tagQuery = query; }
ReparseTagQuery DefaultReparseTagQuery() { return QueryReparseTag; }

Status HoldPlainFile(HANDLE dir, const std::wstring& dirPath, const std::wstring& name,
                     UniqueHandle& out) {
  out.reset(OpenInDirectory(dir, name, FILE_READ_DATA | FILE_WRITE_DATA, FILE_SHARE_READ,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, true));
  if (!out) return LastErrorFailure();
  EntryFacts held;
  if (FactsOf(out.get(), held) && IsOwnFile(held.attributes, held.tag, held.links) &&
      ListedOwnEntry(dirPath + L"\\" + name, false))
    return kStatusOk;
  out.reset();
  return kNotAPlainFile;
}

Status WriteIniValueThroughHold(HANDLE held, const char* section, const char* key,
                                const std::string& value) {
  LARGE_INTEGER size{};
  constexpr LONGLONG kLargestSettingsFile = 16 << 20;
  if (!::GetFileSizeEx(held, &size) || size.QuadPart > kLargestSettingsFile) return kStatusFail;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  LARGE_INTEGER start{};
  DWORD done = 0;
  if (!::SetFilePointerEx(held, start, nullptr, FILE_BEGIN) ||
      (!bytes.empty() &&
       (!::ReadFile(held, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) ||
        done != bytes.size())))
    return LastErrorFailure();
  const std::string text = SetIniValue(bytes, section, key, value);
  if (!::SetFilePointerEx(held, start, nullptr, FILE_BEGIN) ||
      !::WriteFile(held, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) ||
      done != text.size() || !::SetEndOfFile(held))
    return LastErrorFailure();
  return kStatusOk;
}

}  // namespace psp
