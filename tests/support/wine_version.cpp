#include "tests/support/wine_version.h"

#include <cwchar>

#include "common/handles.h"

namespace psp::test {
namespace {

bool SetString(HKEY key, const std::wstring& value) {
  return ::RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
         ERROR_SUCCESS;
}

std::optional<std::wstring> ReadString(HKEY key) {
  DWORD type = 0, size = 0;
  if (::RegQueryValueExW(key, L"Version", nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (::RegQueryValueExW(key, L"Version", nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &size) != ERROR_SUCCESS)
    return std::nullopt;
  value.resize(wcsnlen(value.c_str(), size / sizeof(wchar_t)));
  return value;
}

}  // namespace

WineVersionScope::WineVersionScope(const std::wstring& exeName, const std::wstring& version)
    : keyPath_(L"Software\\Wine\\AppDefaults\\" + exeName) {
  if (version.empty()) return;
  UniqueRegKey key;
  DWORD disposition = 0;
  set_ = ::RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, 0,
                           KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.put(),
                           &disposition) == ERROR_SUCCESS;
  if (!set_) return;
  createdKey_ = disposition == REG_CREATED_NEW_KEY;
  previous_ = ReadString(key.get());
  set_ = changed_ = SetString(key.get(), version);
}

WineVersionScope::~WineVersionScope() {
  if (!changed_) return;
  UniqueRegKey key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, KEY_SET_VALUE, key.put()) !=
      ERROR_SUCCESS)
    return;
  if (previous_) {
    SetString(key.get(), *previous_);
    return;
  }
  ::RegDeleteValueW(key.get(), L"Version");
  key.reset();
  // Only a key this object made goes, and only while nothing else is below it.
  if (createdKey_) ::RegDeleteKeyW(HKEY_CURRENT_USER, keyPath_.c_str());
}

}  // namespace psp::test
