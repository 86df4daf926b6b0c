#include "tests/support/isolated_registry.h"

#include <shlwapi.h>

#include "tests/support/unique_name.h"

namespace psp::test {
namespace {

bool SetValue(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type,
              const void* data, DWORD size) {
  UniqueRegKey k;
  if (::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.put(),
                        nullptr) != ERROR_SUCCESS)
    return false;
  return ::RegSetValueExW(k.get(), name, 0, type, static_cast<const BYTE*>(data), size) ==
         ERROR_SUCCESS;
}

}  // namespace

bool RedirectMachineHiveTo(const std::wstring& subkey) {
  UniqueRegKey key;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS)
    return false;
  return ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, key.get()) == ERROR_SUCCESS;
}

IsolatedRegistry::IsolatedRegistry() {
  base_ = UniqueName(L"Software\\psp-test\\");
  ::RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\HKLM").c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, machine_.put(), nullptr);
  ::RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\HKCR").c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, classes_.put(), nullptr);
  ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_.get());
  ::RegOverridePredefKey(HKEY_CLASSES_ROOT, classes_.get());
}

IsolatedRegistry::~IsolatedRegistry() {
  ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  ::RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
  machine_.reset();
  classes_.reset();
  // The key and all below it (RegDeleteTreeW is 6.0 and later).
  ::SHDeleteKeyW(HKEY_CURRENT_USER, base_.c_str());
}

bool IsolatedRegistry::SetMachineString(const std::wstring& key, const std::wstring& name,
                                        const std::wstring& value, DWORD type) {
  return SetMachineValue(key, name, type, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool IsolatedRegistry::SetMachineValue(const std::wstring& key, const std::wstring& name,
                                       DWORD type, const void* data, DWORD size) {
  return SetValue(HKEY_LOCAL_MACHINE, key, name.c_str(), type, data, size);
}

bool IsolatedRegistry::SetClassesValue(const std::wstring& key, const wchar_t* name, DWORD type,
                                       const void* data, DWORD size) {
  return SetValue(HKEY_CLASSES_ROOT, key, name, type, data, size);
}

bool IsolatedRegistry::GetClassesValue(const std::wstring& key, const wchar_t* name, DWORD& type,
                                       std::string& bytes) {
  UniqueRegKey k;
  if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS)
    return false;
  DWORD size = 0;
  if (::RegQueryValueExW(k.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return false;
  bytes.resize(size);
  return ::RegQueryValueExW(k.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()),
                            &size) == ERROR_SUCCESS;
}

}  // namespace psp::test
