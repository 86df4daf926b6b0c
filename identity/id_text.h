#pragma once
// The identifier's text: digest of install key and address block, then a fixed suffix.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "identity/adapter_selection.h"

namespace psp {

// 32 random bytes made once per installation.
using InstallKey = std::array<uint8_t, 32>;

inline constexpr size_t kMachineIdLength = 40;

// Empties out, then appends each byte as two lowercase hexadecimal digits.
void AppendHex(std::wstring& out, const uint8_t* bytes, size_t count);

// MD5 of key then block in hexadecimal, "0002", "00", "1", and "1" or "0" as
// the block holds an address or not.
void ComposeId(std::wstring& out, const InstallKey& key, const AddressBlock& block);

}  // namespace psp
