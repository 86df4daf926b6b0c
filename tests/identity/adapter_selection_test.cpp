#include "identity/adapter_selection.h"

#include <gtest/gtest.h>

namespace psp {
namespace {

AdapterEntry Adapter(const char* description, AddressBlock address, uint32_t length = 6) {
  AdapterEntry entry;
  if (description != nullptr) entry.description = description;
  entry.addressLength = length;
  entry.address = address;
  return entry;
}

const AddressBlock kA{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
const AddressBlock kB{0x00, 0x66, 0x77, 0x88, 0x99, 0xaa};
const AddressBlock kV1{0x00, 0x50, 0x56, 0xc0, 0x00, 0x01};
const AddressBlock kV2{0x00, 0x50, 0x56, 0xc0, 0x00, 0x08};
const AddressBlock kZero{};

struct SelectionCase {
  const char* what;
  std::vector<AdapterEntry> adapters;
  std::optional<AddressBlock> stored;
  AddressBlock expected;
};

TEST(ChooseAdapterAddressTest, PreferenceOrder) {
  const SelectionCase cases[] = {
      {"first physical without a remembered address",
       {Adapter("Intel Ethernet", kA), Adapter("Realtek", kB)}, std::nullopt, kA},
      {"remembered address wins over an earlier physical adapter",
       {Adapter("Intel Ethernet", kA), Adapter("Realtek", kB)}, kB, kB},
      {"remembered virtual adapter with a lowercase marker wins",
       {Adapter("Intel Ethernet", kA), Adapter("vmware virtual ethernet", kV1)}, kV1, kV1},
      {"remembered address that no adapter has: first physical",
       {Adapter("Intel Ethernet", kA), Adapter("Realtek", kB)}, kV2, kA},
      {"markers in any case are passed over for a later physical adapter",
       {Adapter("VmWaRe Adapter", kV1), Adapter("microSOFT Loopback", kV2),
        Adapter("Realtek", kB)},
       std::nullopt, kB},
      {"only virtual adapters: the first of them",
       {Adapter("Intel", kZero), Adapter("MICROSOFT Teredo", kV2), Adapter("vmware", kV1)},
       std::nullopt, kV2},
      {"all-zero address never chosen, even when remembered zero",
       {Adapter("Intel Ethernet", kZero), Adapter("vmware", kV1)}, kZero, kV1},
      {"length 0 never chosen, even with address bytes",
       {Adapter("Intel Ethernet", kA, 0), Adapter("Realtek", kB)}, kA, kB},
      {"nothing usable", {Adapter("Intel", kZero), Adapter("Realtek", kB, 0)}, kZero, kZero},
      {"no adapters", {}, kA, kZero},
      {"only the reported length is copied",
       {Adapter("Intel", {1, 2, 3, 4, 5, 6, 7, 8}, 4)}, std::nullopt, {1, 2, 3, 4}},
      {"a length beyond the field is capped at 8",
       {Adapter("Intel", {1, 2, 3, 4, 5, 6, 7, 8}, 200)}, std::nullopt, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"remembered match uses the adapter's length",
       {Adapter("Intel", kA), Adapter("Realtek", {0x00, 0x66, 0x77, 0x88, 0xee, 0xee}, 4)},
       AddressBlock{0x00, 0x66, 0x77, 0x88, 0x99, 0xaa}, {0x00, 0x66, 0x77, 0x88}},
      {"no description is not virtual",
       {Adapter("vmware", kV1), Adapter(nullptr, kB)}, std::nullopt, kB},
  };
  for (const auto& c : cases) {
    const AddressBlock* stored = c.stored ? &*c.stored : nullptr;
    EXPECT_EQ(ChooseAdapterAddress(c.adapters, stored), c.expected) << c.what;
  }
}

TEST(IsVirtualAdapterTest, MarkersAnywhereInAnyCase) {
  EXPECT_TRUE(IsVirtualAdapter("VMware Virtual Ethernet Adapter for VMnet8"));
  EXPECT_TRUE(IsVirtualAdapter("Intel(R) on vMwArE"));
  EXPECT_TRUE(IsVirtualAdapter("MICROSOFT ISATAP"));
  EXPECT_TRUE(IsVirtualAdapter("microsoft"));
  EXPECT_FALSE(IsVirtualAdapter("Realtek PCIe GBE"));
  EXPECT_FALSE(IsVirtualAdapter("VMwar"));
  EXPECT_FALSE(IsVirtualAdapter("Micro soft"));
  EXPECT_FALSE(IsVirtualAdapter(""));
  EXPECT_FALSE(IsVirtualAdapter(nullptr));
}

TEST(IsZeroAddressTest, AnyNonZeroByteCounts) {
  EXPECT_TRUE(IsZeroAddress(AddressBlock{}));
  EXPECT_FALSE(IsZeroAddress(AddressBlock{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_FALSE(IsZeroAddress(AddressBlock{1}));
}

}  // namespace
}  // namespace psp
