#pragma once
// The stable 40-character machine identifier that upload copies are named with.
#include <string>

#include "common/handles.h"
#include "common/status.h"
#include "identity/adapter_selection.h"
#include "identity/id_text.h"

namespace psp {

class MachineId {
 public:
  MachineId() = default;
  MachineId(const MachineId&) = delete;
  MachineId& operator=(const MachineId&) = delete;

  static MachineId& Instance();
  // Builds the identifier once per process, then serves the cache.
  void Get(std::wstring& out);

 private:
  // A fresh identifier from the registry values and the adapters, ignoring the cache.
  void Build(std::wstring& out);

  static Status ReadInstallKey(InstallKey& key);
  // False when a GUID could not be generated; the key must then not be kept.
  static bool CreateInstallKey(InstallKey& key);
  static Status WriteInstallKey(const InstallKey& key);
  static Status ReadLastAdapterAddress(AddressBlock& block);
  static void SelectAdapterAddress(AddressBlock& block, const AddressBlock* stored);
  static Status WriteLastAdapterAddress(const AddressBlock& block);

  CriticalSection lock;
  int32_t built = 0;
  std::wstring cachedId;
};

}  // namespace psp
