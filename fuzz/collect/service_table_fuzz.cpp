// Any bytes as a mapped view: the checks, the bounded copy and the decoding
// never read outside it; the header verdict agrees with the layout; an
// accepted table is copied byte for byte, and every record carries exactly
// what its entry's fields hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "collect/service_record.h"
#include "collect/service_table.h"

namespace {

namespace table = psp::service_table;

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint64_t Le64(const uint8_t* p) { return Le32(p) | uint64_t{Le32(p + 4)} << 32; }

// A text field: characters up to the first zero, at most the whole field.
std::wstring Field(const uint8_t* field) {
  std::wstring text;
  for (size_t i = 0; i < table::kTextChars; ++i) {
    const auto c = static_cast<wchar_t>(field[2 * i] | (field[2 * i + 1] << 8));
    if (c == 0) break;
    text += c;
  }
  return text;
}

void CheckVerdict(const uint8_t* data, size_t size, const table::CheckedTable& c) {
  switch (c.result) {
    case table::HeaderCheck::kBadMagic:
      if (size < 4 || Le32(data) == table::kMagic) std::abort();
      return;
    case table::HeaderCheck::kBadVersion:
      if (size < 8 || Le32(data) != table::kMagic || Le32(data + 4) == table::kVersion)
        std::abort();
      return;
    case table::HeaderCheck::kTooManyEntries:
      if (uint64_t{c.tableOffset} + table::kEntriesOffset > size) std::abort();
      if (Le32(data + c.tableOffset + table::kEntryCountOffset) <= table::kMaxEntries)
        std::abort();
      return;
    case table::HeaderCheck::kOutOfBounds:
      return;
    case table::HeaderCheck::kOk:
      break;
  }
  if (size < table::kHeaderSize || Le32(data) != table::kMagic ||
      Le32(data + 4) != table::kVersion || c.tableOffset != Le32(data + 12))
    std::abort();
  const uint64_t entries = uint64_t{c.tableOffset} + table::kEntriesOffset;
  if (entries > size || c.entryCount != Le32(data + c.tableOffset + table::kEntryCountOffset))
    std::abort();
  const uint64_t fit = std::min<uint64_t>((size - entries) / table::kEntrySize, table::kMaxEntries);
  if (c.entryCapacity != fit || c.entryCount > c.entryCapacity) std::abort();
}

void CheckRecord(const uint8_t* entry, const table::EntryBlock& block) {
  if (std::memcmp(entry, block.bytes, table::kEntrySize) != 0) std::abort();
  const uint32_t pid = Le32(entry + table::kProcessIdOffset);
  const auto record = psp::RecordFromServiceEntry(table::DecodeEntry(block.bytes));
  if ((pid == 0 || pid == 4) != (record == nullptr)) std::abort();
  if (!record) return;
  const uint64_t start = Le64(entry + table::kStartTimeOffset);
  const std::wstring image = Field(entry + table::kImagePathOffset);
  if (record->processId != pid ||
      record->parentProcessId != Le32(entry + table::kParentProcessIdOffset) ||
      record->serviceStartTime != start ||
      record->serviceExtra != Le64(entry + table::kExtraOffset) ||
      record->startTickMs != static_cast<int32_t>(static_cast<uint32_t>(start / 10000)) ||
      record->imagePath != image ||
      record->commandLine != image + L" " + Field(entry + table::kArgumentsOffset))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const table::CheckedTable checked = table::CheckView({data, size});
  CheckVerdict(data, size, checked);
  if (checked.result != table::HeaderCheck::kOk) return 0;
  table::EntryBlocks blocks;
  table::ReserveBlocks(blocks, checked.entryCount / 2);
  size_t copied = 0;
  if (!table::CopyEntries(data + checked.tableOffset, checked.entryCapacity, blocks, copied))
    std::abort();  // the count cannot change here
  if (copied != checked.entryCount || blocks.size() < copied) std::abort();
  const uint8_t* entries = data + checked.tableOffset + table::kEntriesOffset;
  for (size_t i = 0; i < copied; ++i) CheckRecord(entries + i * table::kEntrySize, *blocks[i]);

  // A capacity below the count, as when the writer raises it beyond the
  // view after the check, stops the copy with nothing copied.
  if (checked.entryCount > 0) {
    size_t none = 1;
    if (table::CopyEntries(data + checked.tableOffset, checked.entryCount - 1, blocks, none) ||
        none != 0)
      std::abort();
  }
  return 0;
}
