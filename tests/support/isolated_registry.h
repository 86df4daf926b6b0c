#pragma once
// Redirects HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT of this process to fresh
// private keys for the object's lifetime, so a test sees a registry of its own.
#include <windows.h>

#include <string>

#include "common/handles.h"

namespace psp::test {

// Redirects HKEY_LOCAL_MACHINE of this process to HKCU\<subkey>; for helper
// programs that a test hands its private hive to.
bool RedirectMachineHiveTo(const std::wstring& subkey);

class IsolatedRegistry {
 public:
  IsolatedRegistry();
  ~IsolatedRegistry();
  IsolatedRegistry(const IsolatedRegistry&) = delete;
  IsolatedRegistry& operator=(const IsolatedRegistry&) = delete;

  // The redirected HKEY_LOCAL_MACHINE, as a key path below HKEY_CURRENT_USER.
  std::wstring machineSubkey() const { return base_ + L"\\HKLM"; }

  // Sets a string value (REG_SZ unless told) under the redirected HKEY_LOCAL_MACHINE.
  bool SetMachineString(const std::wstring& key, const std::wstring& name,
                        const std::wstring& value, DWORD type = REG_SZ);
  // Sets raw bytes of any type.
  bool SetMachineValue(const std::wstring& key, const std::wstring& name, DWORD type,
                       const void* data, DWORD size);
  bool SetClassesValue(const std::wstring& key, const wchar_t* name, DWORD type,
                       const void* data, DWORD size);
  // Reads a value's type and bytes; false when it is missing.
  bool GetClassesValue(const std::wstring& key, const wchar_t* name, DWORD& type,
                       std::string& bytes);

  // Sets "Install Path" under SOFTWARE\Tovin.
  bool SetInstallPath(const std::wstring& path) {
    return SetMachineString(L"SOFTWARE\\Tovin", L"Install Path", path);
  }

 private:
  std::wstring base_;
  UniqueRegKey machine_;
  UniqueRegKey classes_;
};

}  // namespace psp::test
