#pragma once
// Builds service table views byte by byte for the portable tests.
#include <cstdint>
#include <string>
#include <vector>

#include "collect/service_table.h"
#include "common/byte_order.h"

namespace psp::test {

struct TableBytes {
  static constexpr uint32_t kOffset = 64;
  std::vector<uint8_t> bytes;

  // A valid header and a table with room for capacity entries, count claimed.
  TableBytes(uint32_t count, uint32_t capacity)
      : bytes(kOffset + service_table::kEntriesOffset + capacity * service_table::kEntrySize) {
    StoreLE32(&bytes[0], service_table::kMagic);
    StoreLE32(&bytes[4], service_table::kVersion);
    StoreLE32(&bytes[12], kOffset);
    SetCount(count);
  }
  void SetCount(uint32_t count) {
    StoreLE32(table() + service_table::kEntryCountOffset, count);
  }
  uint8_t* table() { return bytes.data() + kOffset; }
  uint8_t* entry(size_t i) {
    return table() + service_table::kEntriesOffset + i * service_table::kEntrySize;
  }
  void SetText(size_t i, size_t fieldOffset, const std::u16string& text) {
    for (size_t c = 0; c < text.size(); ++c) {
      entry(i)[fieldOffset + 2 * c] = static_cast<uint8_t>(text[c]);
      entry(i)[fieldOffset + 2 * c + 1] = static_cast<uint8_t>(text[c] >> 8);
    }
  }
};

}  // namespace psp::test
