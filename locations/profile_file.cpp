#include "locations/profile_file.h"

#include <windows.h>
#include <shlwapi.h>

#include <cwchar>

namespace psp {

ProfileFile::ProfileFile(std::wstring path)
    : path_(std::move(path)), exists_(::PathFileExistsW(path_.c_str()) != FALSE) {}

Status ProfileFile::ReadInt(const std::wstring& section, const std::wstring& key,
                            int32_t& value) {
  value = -1;
  value = static_cast<int32_t>(
      ::GetPrivateProfileIntW(section.c_str(), key.c_str(), value, path_.c_str()));
  return value < 0 ? value : kStatusOk;
}

Status ProfileFile::WriteString(const std::wstring& section, const std::wstring& key,
                                const std::wstring& text) {
  return ::WritePrivateProfileStringW(section.c_str(), key.c_str(), text.c_str(), path_.c_str())
             ? kStatusOk
             : -1;
}

Status ProfileFile::WriteInt(const std::wstring& section, const std::wstring& key,
                             int32_t value) {
  wchar_t text[16] = {};
  std::swprintf(text, 16, L"%d", value);
  return WriteString(section, key, text);
}

}  // namespace psp
