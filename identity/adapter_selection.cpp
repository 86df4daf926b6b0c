#include "identity/adapter_selection.h"

#include <algorithm>
#include <cstring>

namespace psp {
namespace {

constexpr const char* kVirtualAdapterMarkers[] = {"VMware", "Microsoft"};

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ContainsIgnoringCase(const char* text, const char* part) {
  const size_t partSize = std::strlen(part);
  for (; *text != '\0'; ++text) {
    size_t i = 0;
    while (i < partSize && text[i] != '\0' && AsciiLower(text[i]) == AsciiLower(part[i])) ++i;
    if (i == partSize) return true;
  }
  return false;
}

// The address bytes that count: the reported length, never more than the field holds.
uint32_t UsableLength(const AdapterEntry& adapter) {
  return std::min(adapter.addressLength, kMaxAdapterAddressLength);
}

}  // namespace

bool IsVirtualAdapter(const char* description) {
  if (description == nullptr) return false;
  for (const char* marker : kVirtualAdapterMarkers)
    if (ContainsIgnoringCase(description, marker)) return true;
  return false;
}

bool IsZeroAddress(const AddressBlock& block) {
  static constexpr AddressBlock kZeroAddress{};
  return block == kZeroAddress;
}

AddressBlock ChooseAdapterAddress(const std::vector<AdapterEntry>& adapters,
                                  const AddressBlock* stored) {
  const AdapterEntry* chosen = nullptr;
  const AdapterEntry* firstVirtual = nullptr;
  for (const AdapterEntry& adapter : adapters) {
    const uint32_t n = UsableLength(adapter);
    const auto* begin = adapter.address.data();
    if (std::all_of(begin, begin + n, [](uint8_t b) { return b == 0; })) continue;

    if (stored != nullptr && std::equal(begin, begin + n, stored->data())) {
      chosen = &adapter;
      break;
    }
    const char* description = adapter.description ? adapter.description->c_str() : nullptr;
    if (IsVirtualAdapter(description)) {
      if (firstVirtual == nullptr) firstVirtual = &adapter;
    } else if (chosen == nullptr) {
      chosen = &adapter;
    }
  }
  if (chosen == nullptr) chosen = firstVirtual;

  AddressBlock block{};
  if (chosen != nullptr) std::copy_n(chosen->address.data(), UsableLength(*chosen), block.data());
  return block;
}

}  // namespace psp
