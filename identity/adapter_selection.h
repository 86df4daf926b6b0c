#pragma once
// Which network adapter's hardware address goes into the machine identifier.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace psp {

// The 8-byte address block: the chosen adapter's address, zero-padded.
using AddressBlock = std::array<uint8_t, 8>;

// What the selection needs of one adapter of the platform's list.
struct AdapterEntry {
  std::optional<std::string> description;  // 8-bit text; empty when the platform gave none
  uint32_t addressLength = 0;              // as the platform reports it, may exceed 8
  AddressBlock address{};
};

inline constexpr uint32_t kMaxAdapterAddressLength = 8;

// A description containing "VMware" or "Microsoft", in any case, marks a virtual adapter.
bool IsVirtualAdapter(const char* description);

bool IsZeroAddress(const AddressBlock& block);

// Prefers the adapter whose address was remembered, then the first physical
// adapter, then the first virtual one; adapters without a non-zero address
// never count. Returns the chosen address zero-padded, or all zero for none.
AddressBlock ChooseAdapterAddress(const std::vector<AdapterEntry>& adapters,
                                  const AddressBlock* stored);

}  // namespace psp
