#include "tests/locations/private_hklm.h"

#include <objbase.h>

#include "common/handles.h"

namespace psp::test {

bool RedirectHklmTo(const std::wstring& subkey) {
  UniqueRegKey key;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, key.put(), nullptr) != ERROR_SUCCESS)
    return false;
  return ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, key.get()) == ERROR_SUCCESS;
}

PrivateHklm::PrivateHklm() {
  GUID guid{};
  ::CoCreateGuid(&guid);
  wchar_t name[64] = {};
  swprintf(name, 64, L"Software\\psp-hklm-%08lx%04x%04x", guid.Data1, guid.Data2, guid.Data3);
  subkey_ = name;
  RedirectHklmTo(subkey_);
}

PrivateHklm::~PrivateHklm() {
  ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
  ::RegDeleteKeyW(HKEY_CURRENT_USER, subkey_.c_str());
}

bool PrivateHklm::SetValue(const std::wstring& key, const std::wstring& name, DWORD type,
                           const void* data, DWORD bytes) {
  UniqueRegKey opened;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, (subkey_ + L"\\" + key).c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, opened.put(), nullptr) != ERROR_SUCCESS)
    return false;
  return ::RegSetValueExW(opened.get(), name.c_str(), 0, type,
                          static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
}

bool PrivateHklm::SetString(const std::wstring& key, const std::wstring& name,
                            const std::wstring& text, DWORD type) {
  return SetValue(key, name, type, text.c_str(),
                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace psp::test
