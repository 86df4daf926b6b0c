#pragma once
// A private stand-in for HKEY_LOCAL_MACHINE: a fresh key under HKEY_CURRENT_USER
// that HKEY_LOCAL_MACHINE is redirected to while the object lives.
#include <windows.h>

#include <string>

namespace psp::test {

// Redirects HKEY_LOCAL_MACHINE of this process to HKCU\<subkey>.
bool RedirectHklmTo(const std::wstring& subkey);

class PrivateHklm {
 public:
  PrivateHklm();  // creates the key and redirects
  ~PrivateHklm();
  PrivateHklm(const PrivateHklm&) = delete;
  PrivateHklm& operator=(const PrivateHklm&) = delete;

  const std::wstring& subkey() const { return subkey_; }  // below HKEY_CURRENT_USER
  // Writes a value below the redirected hive, creating its key; bytes as given.
  bool SetValue(const std::wstring& key, const std::wstring& name, DWORD type, const void* data,
                DWORD bytes);
  bool SetString(const std::wstring& key, const std::wstring& name, const std::wstring& text,
                 DWORD type = REG_SZ);

 private:
  std::wstring subkey_;
};

}  // namespace psp::test
