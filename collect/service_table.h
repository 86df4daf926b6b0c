#pragma once
// The monitoring service's shared process table as bytes: its layout, the
// header checks, the bounded copy of its entries and their decoding. Portable:
// the Windows side hands in the mapped view and its size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace psp::service_table {

// ServiceSnapshotHeader, at offset 0 of the mapping.
inline constexpr uint32_t kMagic = 0x00505249;
inline constexpr uint32_t kVersion = 0x00010003;
inline constexpr size_t kMagicOffset = 0;
inline constexpr size_t kVersionOffset = 4;
inline constexpr size_t kTableOffsetOffset = 12;
inline constexpr size_t kHeaderSize = 16;

// ServiceProcessTable, at tableOffset.
inline constexpr size_t kGuardOffset = 4;
inline constexpr size_t kReaderCountOffset = 8;
inline constexpr size_t kWriterFlagOffset = 12;
inline constexpr size_t kEntryCountOffset = 32;
inline constexpr size_t kEntriesOffset = 440;
inline constexpr uint32_t kMaxEntries = 2000;

// ServiceProcessEntry, 1160 bytes.
inline constexpr size_t kEntrySize = 1160;
inline constexpr size_t kTextChars = 260;  // each text field, terminator included
inline constexpr size_t kImagePathOffset = 4;
inline constexpr size_t kProcessIdOffset = 524;
inline constexpr size_t kParentProcessIdOffset = 528;
inline constexpr size_t kStartTimeOffset = 552;
inline constexpr size_t kArgumentsOffset = 560;
inline constexpr size_t kExtraOffset = 1080;

// Each field where the one before it ends, or after a gap the reader skips,
// and all inside their structure; the literal layout is checked apart from
// these names by tests/collect/service_table_layout_test.cpp.
static_assert(kVersionOffset == kMagicOffset + 4);
static_assert(kTableOffsetOffset >= kVersionOffset + 4 && kTableOffsetOffset + 4 == kHeaderSize);
// SnapshotLock: guard, readerCount and writerFlag, three words in a row.
static_assert(kReaderCountOffset == kGuardOffset + 4 && kWriterFlagOffset == kReaderCountOffset + 4);
static_assert(kEntryCountOffset >= kWriterFlagOffset + 4 && kEntriesOffset >= kEntryCountOffset + 4);
static_assert(kProcessIdOffset == kImagePathOffset + 2 * kTextChars);
static_assert(kParentProcessIdOffset == kProcessIdOffset + 4);
static_assert(kStartTimeOffset >= kParentProcessIdOffset + 4);
static_assert(kArgumentsOffset == kStartTimeOffset + 8);
static_assert(kExtraOffset == kArgumentsOffset + 2 * kTextChars);
static_assert(kExtraOffset + 8 <= kEntrySize);

// Outcome of the header checks, in the order they are made.
enum class HeaderCheck {
  kOk,
  kBadMagic,        // "file magic is not equal"
  kBadVersion,      // "file version error"
  kTooManyEntries,  // "too many processes"
  kOutOfBounds,     // header, table or entries would reach past the view
};

struct CheckedTable {
  HeaderCheck result = HeaderCheck::kOutOfBounds;
  uint32_t tableOffset = 0;
  uint32_t entryCount = 0;
  // How many entries the view can hold behind the table header (at most
  // kMaxEntries): the bound for every later copy.
  uint32_t entryCapacity = 0;
};

// Checks the header of a mapped view, the whole view as a span; reads nothing outside it.
CheckedTable CheckView(std::span<const uint8_t> view);

// The console message of a failed check ("" for kOk and kOutOfBounds).
const char* CheckMessage(HeaderCheck result);

// One copied entry, a block of its own.
struct EntryBlock {
  uint8_t bytes[kEntrySize];
};
using EntryBlocks = std::vector<std::unique_ptr<EntryBlock>>;

// Allocates and touches blocks up to count, so that a later copy under the
// lock meets no first-touch page faults.
void ReserveBlocks(EntryBlocks& blocks, size_t count);

// Reads one byte of every page that a copy of count entries reads from the
// table, so that in a view just mapped the copy under the lock meets no
// first-touch page faults either.
void TouchTable(const uint8_t* table, size_t count);

// All a copy of count entries needs before the lock: ReserveBlocks, TouchTable.
void PrepareCopy(const uint8_t* table, size_t count, EntryBlocks& blocks);

// Copies entries from the table while the index is below entryCount, read anew
// at every step, into blocks[0..copied). Returns false when the count ever
// exceeds capacity, the entries the view holds. Frees nothing: blocks beyond
// copied are the caller's to drop once the lock is given back.
bool CopyEntries(const uint8_t* table, uint32_t capacity, EntryBlocks& blocks, size_t& copied);

// The fields of one entry. Texts end at their first zero or, lacking one, at
// the end of their 260-character field.
struct Entry {
  uint32_t processId = 0;
  uint32_t parentProcessId = 0;
  uint64_t startTime = 0;
  uint64_t extra = 0;
  std::u16string imagePath;
  std::u16string arguments;
};

Entry DecodeEntry(const uint8_t* entry);

// Reads a 32-bit little-endian word that another process may change.
uint32_t LoadSharedLE32(const uint8_t* p);

}  // namespace psp::service_table
