#pragma once
// Makes Wine report a Windows version ("win10" gives 6.2, "winxp64" 5.2) to
// every program of one file name while the object lives, through
// HKCU\Software\Wine\AppDefaults\<exe>\Version, and puts back what was there
// when it ends. An empty version leaves Wine's setting alone.
#include <windows.h>

#include <optional>
#include <string>

namespace psp::test {

class WineVersionScope {
 public:
  WineVersionScope(const std::wstring& exeName, const std::wstring& version);
  ~WineVersionScope();
  WineVersionScope(const WineVersionScope&) = delete;
  WineVersionScope& operator=(const WineVersionScope&) = delete;

  // False when a version was asked for and could not be set.
  bool set() const { return set_; }

 private:
  std::wstring keyPath_;
  bool set_ = true;
  bool changed_ = false;
  bool createdKey_ = false;
  std::optional<std::wstring> previous_;  // the value before, if there was one
};

}  // namespace psp::test
