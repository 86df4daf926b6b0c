#include "locations/profile_file.h"

#include <windows.h>
#include <shlwapi.h>

#include <cwchar>

namespace psp {

ProfileFile::ProfileFile(std::wstring path)
    : path_(std::move(path)), exists_(::PathFileExistsW(path_.c_str()) != FALSE) {}

int32_t ProfileFile::ReadInt(const std::wstring& section, const std::wstring& key) const {
  constexpr INT kMissing = -1;
  return static_cast<int32_t>(
      ::GetPrivateProfileIntW(section.c_str(), key.c_str(), kMissing, path_.c_str()));
}

Status ProfileFile::WriteString(const std::wstring& section, const std::wstring& key,
                                const std::wstring& text) {
  return ::WritePrivateProfileStringW(section.c_str(), key.c_str(), text.c_str(), path_.c_str())
             ? kStatusOk
             : kProfileWriteFailed;
}

Status ProfileFile::WriteInt(const std::wstring& section, const std::wstring& key,
                             int32_t value) {
  wchar_t text[16] = {};
  std::swprintf(text, 16, L"%d", value);
  return WriteString(section, key, text);
}

}  // namespace psp
