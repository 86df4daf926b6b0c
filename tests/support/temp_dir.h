#pragma once
// A fresh folder under the system's temporary folder, removed with all it
// holds when the object ends. Paths are the platform's own strings:
// std::wstring on Windows, std::string elsewhere.
#include <filesystem>

namespace psp::test {

class TempDir {
 public:
  using String = std::filesystem::path::string_type;

  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const String& path() const { return path_; }
  // A path below the folder; name may hold further separators.
  String operator/(const String& name) const { return path_ + kSeparator + name; }

 private:
  static constexpr std::filesystem::path::value_type kSeparator =
      std::filesystem::path::preferred_separator;
  String path_;
};

}  // namespace psp::test
