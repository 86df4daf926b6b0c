#include "locations/product_paths.h"

#include <shlwapi.h>

#include <cstdint>

#include "common/handles.h"
#include "common/module_file_name.h"
#include "common/win_status.h"
#include "locations/install_path_value.h"
#include "locations/oem_library.h"

namespace psp {
namespace {

constexpr int32_t kOemOverrideId = 13;
constexpr int32_t kOemRegistryNameId = 12;
constexpr int32_t kOemProductNameId = 14;
constexpr int32_t kOemRecycleNameId = 15;
constexpr int32_t kOemKeepDefaults = -1;

bool ReadInstallPath(const std::wstring& registryKey, std::wstring& out) {
  UniqueRegKey key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, registryKey.c_str(), 0, KEY_READ, key.put()) !=
      ERROR_SUCCESS)
    return false;
  wchar_t buffer[kInstallPathBytes / sizeof(wchar_t)] = {};
  DWORD type = 0;
  DWORD bytes = sizeof buffer;
  const LSTATUS query = ::RegQueryValueExW(key.get(), L"Install Path", nullptr, &type,
                                           reinterpret_cast<BYTE*>(buffer), &bytes);
  const InstallPathCheck check =
      CheckInstallPathValue(static_cast<uint32_t>(query), type,
                            reinterpret_cast<const uint8_t*>(buffer), query == 0 ? bytes : 0);
  if (check.error != 0) return false;
  out.assign(buffer, check.length);
  return true;
}

}  // namespace

ProductPaths& ProductPaths::Instance() {
  static ProductPaths paths;
  return paths;
}

ProductPaths::ProductPaths()
    : registryKey_(L"SOFTWARE\\Tovin"), productName_(L"Tovin"), recycleName_(L"TovinRecycle") {
  OemLibrary& oem = OemLibrary::Instance();
  if (!oem.Load()) return;
  int32_t unused = 0;
  const bool override = oem.QueryInt(kOemOverrideId, &unused) != kOemKeepDefaults;
  std::wstring registryName, productName, recycleName;
  oem.QueryString(kOemRegistryNameId, registryName);
  oem.QueryString(kOemProductNameId, productName);
  oem.QueryString(kOemRecycleNameId, recycleName);
  if (!override) return;
  registryKey_ = L"SOFTWARE\\" + registryName;
  productName_ = std::move(productName);
  recycleName_ = std::move(recycleName);
}

Status ProductPaths::GetInstallDir(std::wstring& out, bool ownModule) {
  std::wstring stored;
  if (ReadInstallPath(registryKey_, stored)) {
    out = std::move(stored);
    return kStatusOk;
  }
  std::wstring file;
  if (!GetModuleFilePath(ownModule ? ThisModule() : nullptr, file)) return LastErrorFailure();
  wchar_t buffer[MAX_PATH] = {};
  file.copy(buffer, MAX_PATH - 1);
  ::PathRemoveFileSpecW(buffer);  // a module's full name always has a directory to keep
  out = buffer;
  return kStatusOk;
}

}  // namespace psp
