#include "collect/service_table.h"

#include <cstring>

#include "common/byte_order.h"

namespace psp::service_table {

uint32_t LoadSharedLE32(const uint8_t* p) {
  const volatile uint8_t* v = p;
  return static_cast<uint32_t>(v[0]) | (static_cast<uint32_t>(v[1]) << 8) |
         (static_cast<uint32_t>(v[2]) << 16) | (static_cast<uint32_t>(v[3]) << 24);
}

CheckedTable CheckView(std::span<const uint8_t> view) {
  CheckedTable checked;
  const uint8_t* base = view.data();
  const size_t size = view.size();
  if (size < kVersionOffset) return checked;
  if (LoadLE32(base + kMagicOffset) != kMagic) {
    checked.result = HeaderCheck::kBadMagic;
    return checked;
  }
  if (size < kVersionOffset + 4) return checked;
  if (LoadLE32(base + kVersionOffset) != kVersion) {
    checked.result = HeaderCheck::kBadVersion;
    return checked;
  }
  if (size < kHeaderSize) return checked;
  checked.tableOffset = LoadLE32(base + kTableOffsetOffset);
  // 64-bit sums: tableOffset is any 32-bit value.
  const uint64_t tableEnd = uint64_t{checked.tableOffset} + kEntriesOffset;
  if (tableEnd > size) return checked;
  checked.entryCount = LoadSharedLE32(base + checked.tableOffset + kEntryCountOffset);
  if (checked.entryCount > kMaxEntries) {
    checked.result = HeaderCheck::kTooManyEntries;
    return checked;
  }
  const uint64_t fit = (size - tableEnd) / kEntrySize;
  checked.entryCapacity = static_cast<uint32_t>(fit < kMaxEntries ? fit : kMaxEntries);
  if (checked.entryCount > checked.entryCapacity) return checked;
  checked.result = HeaderCheck::kOk;
  return checked;
}

const char* CheckMessage(HeaderCheck result) {
  switch (result) {
    case HeaderCheck::kBadMagic: return "file magic is not equal";
    case HeaderCheck::kBadVersion: return "file version error";
    case HeaderCheck::kTooManyEntries: return "too many processes";
    default: return "";
  }
}

void ReserveBlocks(EntryBlocks& blocks, size_t count) {
  blocks.reserve(count);
  while (blocks.size() < count) blocks.push_back(std::make_unique<EntryBlock>());  // zeroed
}

void TouchTable(const uint8_t* table, size_t count) {
  constexpr size_t kPage = 4096;  // the smallest page of the systems the table lives on
  const volatile uint8_t* bytes = table;
  const size_t end = kEntriesOffset + count * kEntrySize;
  uint8_t sink = 0;
  for (size_t offset = 0; offset < end; offset += kPage) sink ^= bytes[offset];
  sink ^= bytes[end - 1];
  static_cast<void>(sink);
}

void PrepareCopy(const uint8_t* table, size_t count, EntryBlocks& blocks) {
  ReserveBlocks(blocks, count);
  TouchTable(table, count);
}

bool CopyEntries(const uint8_t* table, uint32_t capacity, EntryBlocks& blocks, size_t& copied) {
  const uint8_t* entries = table + kEntriesOffset;
  size_t i = 0;
  for (;; ++i) {
    const uint32_t count = LoadSharedLE32(table + kEntryCountOffset);
    if (count > capacity) {
      copied = 0;
      return false;
    }
    if (i >= count) break;
    if (i >= blocks.size()) blocks.push_back(std::make_unique<EntryBlock>());
    std::memcpy(blocks[i]->bytes, entries + i * kEntrySize, kEntrySize);
  }
  copied = i;
  return true;
}

namespace {

std::u16string DecodeText(const uint8_t* field) {
  std::u16string text;
  for (size_t i = 0; i < kTextChars; ++i) {
    const uint16_t c = LoadLE16(field + 2 * i);
    if (c == 0) break;
    text.push_back(static_cast<char16_t>(c));
  }
  return text;
}

}  // namespace

Entry DecodeEntry(const uint8_t* entry) {
  Entry e;
  e.processId = LoadLE32(entry + kProcessIdOffset);
  e.parentProcessId = LoadLE32(entry + kParentProcessIdOffset);
  e.startTime = LoadLE64(entry + kStartTimeOffset);
  e.extra = LoadLE64(entry + kExtraOffset);
  e.imagePath = DecodeText(entry + kImagePathOffset);
  e.arguments = DecodeText(entry + kArgumentsOffset);
  return e;
}

}  // namespace psp::service_table
