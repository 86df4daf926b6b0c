#include "tests/support/product_install.h"

#include "common/handles.h"

namespace psp::test {
namespace {

const wchar_t kProductKey[] = L"SOFTWARE\\Tovin";
const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPending[] = L"PendingFileRenameOperations";

// The list holds pairs: source ("\??\" + path), then target (empty: delete).
std::vector<std::wstring> ReadPendingList() {
  std::vector<std::wstring> items;
  UniqueRegKey key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    return items;
  DWORD type = 0, size = 0;
  if (::RegQueryValueExW(key.get(), kPending, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return items;
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  if (::RegQueryValueExW(key.get(), kPending, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size) != ERROR_SUCCESS)
    return items;
  data.resize(size / sizeof(wchar_t));
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find(L'\0', start);
    if (end == std::wstring::npos) end = data.size();
    items.push_back(data.substr(start, end - start));
    start = end + 1;
  }
  // A trailing empty string ends the list.
  while (items.size() % 2 != 0 && !items.empty() && items.back().empty()) items.pop_back();
  return items;
}

std::wstring StripNtPrefix(const std::wstring& s) {
  return s.rfind(L"\\??\\", 0) == 0 ? s.substr(4) : s;
}

}  // namespace

ProductInstall::ProductInstall() {
  const std::wstring& path = dir_.path();
  SetInstallPathValue(REG_SZ, path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
}

ProductInstall::~ProductInstall() {
  SetInstallPathValue(REG_NONE, nullptr, 0);
  ForgetPendingDeletions(dir_.path());
}

ProcessResult ProductInstall::Run(const std::wstring& arguments, DWORD timeoutMs) const {
  return program_.Run(arguments, timeoutMs);
}

bool ProductInstall::SetInstallPathValue(DWORD type, const void* data, DWORD size) const {
  UniqueRegKey key;
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS)
    return false;
  if (data == nullptr) {
    const LONG r = ::RegDeleteValueW(key.get(), L"Install Path");
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
  }
  return ::RegSetValueExW(key.get(), L"Install Path", 0, type, static_cast<const BYTE*>(data),
                          size) == ERROR_SUCCESS;
}

std::vector<std::wstring> PendingDeletions() {
  std::vector<std::wstring> paths;
  const std::vector<std::wstring> items = ReadPendingList();
  for (size_t i = 0; i + 1 < items.size(); i += 2)
    if (items[i + 1].empty()) paths.push_back(StripNtPrefix(items[i]));
  return paths;
}

void ForgetPendingDeletions(const std::wstring& prefix) {
  const std::vector<std::wstring> items = ReadPendingList();
  std::wstring kept;
  bool changed = false;
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    if (StripNtPrefix(items[i]).rfind(prefix, 0) == 0) {
      changed = true;
      continue;
    }
    kept += items[i] + L'\0' + items[i + 1] + L'\0';
  }
  if (!changed) return;
  UniqueRegKey key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
    return;
  if (kept.empty()) {
    ::RegDeleteValueW(key.get(), kPending);
    return;
  }
  kept += L'\0';
  ::RegSetValueExW(key.get(), kPending, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                   static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
}

}  // namespace psp::test
