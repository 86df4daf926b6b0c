#pragma once
// An INI settings file, read and written through the platform's profile functions.
#include <cstdint>
#include <string>

#include "common/status.h"

namespace psp {

inline constexpr Status kProfileWriteFailed = -1;

class ProfileFile {
 public:
  explicit ProfileFile(std::wstring path);

  // The integer the key's text starts with (0 for text that does not start
  // with one), or -1 when file, section or key is missing.
  int32_t ReadInt(const std::wstring& section, const std::wstring& key) const;
  // 0 on success, kProfileWriteFailed on failure.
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
