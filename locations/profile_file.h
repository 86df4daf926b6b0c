#pragma once
// An INI settings file, read and written through the platform's profile functions.
#include <cstdint>
#include <string>

#include "common/status.h"

namespace psp {

class ProfileFile {
 public:
  explicit ProfileFile(std::wstring path);

  // value: the key's integer, or -1 when file, section or key is missing.
  // Status: value itself when negative, else 0.
  Status ReadInt(const std::wstring& section, const std::wstring& key, int32_t& value);
  // 0 on success, -1 on failure.
  Status WriteString(const std::wstring& section, const std::wstring& key,
                     const std::wstring& text);
  Status WriteInt(const std::wstring& section, const std::wstring& key, int32_t value);

  bool exists() const { return exists_; }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  bool exists_ = false;
};

}  // namespace psp
