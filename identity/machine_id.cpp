#include "identity/machine_id.h"

#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <vector>

#include "identity/adapter_query.h"

namespace psp {
namespace {

constexpr wchar_t kInstallKeyPath[] = L"Interface\\{BC40FFCF-BD8B-423d-882A-DEE82FE3315B}";
constexpr wchar_t kLastAddressPath[] = L"Interface\\{9265A09B-A9C1-44ba-B65B-FEEC1FCA4C05}";

// Reads the key's default value into at most `size` bytes; only REG_BINARY counts.
Status ReadBinaryValue(const wchar_t* keyPath, uint8_t* data, DWORD size, DWORD& got) {
  UniqueRegKey key;
  LSTATUS error = ::RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath, 0, KEY_READ, key.put());
  if (error != ERROR_SUCCESS) return FailureFromWin32(error);
  DWORD type = 0;
  got = size;
  error = ::RegQueryValueExW(key.get(), nullptr, nullptr, &type, data, &got);
  if (error != ERROR_SUCCESS) return FailureFromWin32(error);
  if (type != REG_BINARY) return FailureFromWin32(ERROR_INVALID_DATA);
  return kStatusOk;
}

Status WriteBinaryValue(const wchar_t* keyPath, const uint8_t* data, DWORD size) {
  UniqueRegKey key;
  LSTATUS error = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, keyPath, 0, nullptr,
                                    REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                                    key.put(), nullptr);
  if (error != ERROR_SUCCESS) return FailureFromWin32(error);
  error = ::RegSetValueExW(key.get(), nullptr, 0, REG_BINARY, data, size);
  return error == ERROR_SUCCESS ? kStatusOk : FailureFromWin32(error);
}

}  // namespace

MachineId& MachineId::Instance() {
  // Constructed on first use, destroyed at process exit.
  static MachineId instance;
  return instance;
}

void MachineId::Get(std::wstring& out) {
  CriticalSectionGuard guard(lock);
  if (built == 0) {
    std::wstring fresh;
    Build(fresh);
    cachedId = std::move(fresh);
    built = 1;
  }
  out = cachedId;
}

void MachineId::Build(std::wstring& out) {
  InstallKey installKey{};
  if (Failed(ReadInstallKey(installKey))) {
    // A key made without both GUIDs is not random; keep it for this run only.
    // The write is not consulted: an unstored key is made anew next run.
    if (CreateInstallKey(installKey)) WriteInstallKey(installKey);
  }

  AddressBlock addressBlock{};
  AddressBlock stored{};
  const bool haveStored = Succeeded(ReadLastAdapterAddress(stored));
  if (!haveStored) stored.fill(0);  // a failed read may have left bytes behind
  SelectAdapterAddress(addressBlock, haveStored ? &stored : nullptr);
  // Not consulted either: the identifier of this run does not depend on it.
  if (addressBlock != stored && !IsZeroAddress(addressBlock)) WriteLastAdapterAddress(addressBlock);

  ComposeId(out, installKey, addressBlock);
}

Status MachineId::ReadInstallKey(InstallKey& key) {
  DWORD got = 0;
  const Status status =
      ReadBinaryValue(kInstallKeyPath, key.data(), static_cast<DWORD>(key.size()), got);
  if (Failed(status)) return status;
  // A shorter key would leave part of the digest input unset.
  return got == key.size() ? kStatusOk : FailureFromWin32(ERROR_INVALID_DATA);
}

bool MachineId::CreateInstallKey(InstallKey& key) {
  key.fill(0);
  GUID first{};
  GUID second{};
  const bool made = SUCCEEDED(::CoCreateGuid(&first)) && SUCCEEDED(::CoCreateGuid(&second));
  static_assert(sizeof(GUID) * 2 == sizeof(InstallKey));
  std::memcpy(key.data(), &first, sizeof first);
  std::memcpy(key.data() + sizeof first, &second, sizeof second);
  return made;
}

Status MachineId::WriteInstallKey(const InstallKey& key) {
  return WriteBinaryValue(kInstallKeyPath, key.data(), static_cast<DWORD>(key.size()));
}

Status MachineId::ReadLastAdapterAddress(AddressBlock& block) {
  // A shorter address is taken as it stands; the block around it is zero.
  DWORD got = 0;
  return ReadBinaryValue(kLastAddressPath, block.data(), static_cast<DWORD>(block.size()), got);
}

void MachineId::SelectAdapterAddress(AddressBlock& block, const AddressBlock* stored) {
  block.fill(0);
  std::vector<AdapterEntry> adapters;
  if (!QueryAdapters(adapters)) return;
  block = ChooseAdapterAddress(adapters, stored);
}

Status MachineId::WriteLastAdapterAddress(const AddressBlock& block) {
  return WriteBinaryValue(kLastAddressPath, block.data(), static_cast<DWORD>(block.size()));
}

}  // namespace psp
