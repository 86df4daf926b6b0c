#pragma once
// The report file's layout, written once: a 96-byte header, then one block
// per record. The writer, the reader, the tool, the tests and the benchmarks
// take offsets, field order and failure stages from here, and go through the
// numbers of the header and of a record with ForEachHeaderNumber and
// ForEachNumber. Portable.
#include <cstdint>

namespace psp {

// Which measurement step failed; stored in a record's failureStage.
enum FailureStage : uint32_t {
  StageNone = 0,
  StageOpenProcess = 1,          // enumeration: the process could not be opened
  StageModulePath = 2,           // enumeration: its executable path could not be read
  StageNegativeStartTick = 3,    // the start tick reads as negative; the record is complete
  StageIoCounters = 20,          // service path: the I/O counters could not be read
  StageProcessTimes = 21,        // service path: the process times could not be read
  StageServiceOpenProcess = 22,  // service path: the process could not be opened to be measured
};

}  // namespace psp

namespace psp::report {

inline constexpr uint32_t kFormatVersion = 3;
inline constexpr uint32_t kMagic = 0x43E9752F;
inline constexpr uint32_t kHeaderSize = 96;
inline constexpr uint32_t kBlockKind = 1;

// The six numbers of the header, in file order, with the types the file
// gives them; 64 reserved zero bytes follow them.
struct ReportHeader {
  uint32_t formatVersion = 0;
  uint32_t magic = 0;
  uint32_t recordCount = 0;
  int32_t collectError = 0;  // raw system error code of a failed enumeration
  uint64_t collectTickMs = 0;
  uint64_t collectTime = 0;

  bool operator==(const ReportHeader&) const = default;
};

// Header offsets.
inline constexpr uint32_t kHeaderVersionOffset = 0;
inline constexpr uint32_t kHeaderMagicOffset = 4;
inline constexpr uint32_t kHeaderCountOffset = 8;
inline constexpr uint32_t kHeaderErrorOffset = 12;
inline constexpr uint32_t kHeaderTickOffset = 16;
inline constexpr uint32_t kHeaderTimeOffset = 24;
inline constexpr uint32_t kHeaderReservedOffset = 32;
inline constexpr uint32_t kHeaderReservedSize = 64;
static_assert(kHeaderReservedOffset + kHeaderReservedSize == kHeaderSize);

// Calls visit(offset, field) for each number of the header, in file order.
// Header is ReportHeader, const or not.
template <typename Header, typename Visit>
constexpr void ForEachHeaderNumber(Header& h, Visit&& visit) {
  visit(kHeaderVersionOffset, h.formatVersion);
  visit(kHeaderMagicOffset, h.magic);
  visit(kHeaderCountOffset, h.recordCount);
  visit(kHeaderErrorOffset, h.collectError);
  visit(kHeaderTickOffset, h.collectTickMs);
  visit(kHeaderTimeOffset, h.collectTime);
}

// The twelve numbers of a record block, in file order, with the types the
// file gives them. The product's record and the reader's record both start
// with these, so the list exists once.
struct RecordNumbers {
  uint32_t processId = 0;
  uint32_t parentProcessId = 0;
  uint32_t failureStage = StageNone;
  uint32_t lastError = 0;  // raw system error code of the failed step, not a status
  int32_t startTickMs = 0;
  int64_t cpuTimeMs = 0;
  uint64_t readOperations = 0;
  uint64_t writeOperations = 0;
  uint64_t readBytes = 0;
  uint64_t writeBytes = 0;
  uint64_t serviceStartTime = 0;
  uint64_t serviceExtra = 0;

  bool operator==(const RecordNumbers&) const = default;
};

// Block offsets, from the block's first byte. The two texts follow the
// numbers: imagePath at kBlockImagePathOffset, commandLine right after it.
inline constexpr uint32_t kBlockKindOffset = 0;
inline constexpr uint32_t kBlockSizeOffset = 4;
inline constexpr uint32_t kProcessIdOffset = 8;
inline constexpr uint32_t kParentProcessIdOffset = 12;
inline constexpr uint32_t kFailureStageOffset = 16;
inline constexpr uint32_t kLastErrorOffset = 20;
inline constexpr uint32_t kStartTickOffset = 24;
inline constexpr uint32_t kCpuTimeOffset = 28;
inline constexpr uint32_t kReadOperationsOffset = 36;
inline constexpr uint32_t kWriteOperationsOffset = 44;
inline constexpr uint32_t kReadBytesOffset = 52;
inline constexpr uint32_t kWriteBytesOffset = 60;
inline constexpr uint32_t kServiceStartTimeOffset = 68;
inline constexpr uint32_t kServiceExtraOffset = 76;
inline constexpr uint32_t kBlockImagePathOffset = 84;
// A block whose two texts are empty: the numbers, then two 4-byte counts.
inline constexpr uint32_t kBlockMinSize = kBlockImagePathOffset + 4 + 4;
static_assert(kBlockMinSize == 92);

// Calls visit(offset, field) for each number of a record, in file order.
// Numbers is RecordNumbers or a type derived from it, const or not.
template <typename Numbers, typename Visit>
constexpr void ForEachNumber(Numbers& n, Visit&& visit) {
  visit(kProcessIdOffset, n.processId);
  visit(kParentProcessIdOffset, n.parentProcessId);
  visit(kFailureStageOffset, n.failureStage);
  visit(kLastErrorOffset, n.lastError);
  visit(kStartTickOffset, n.startTickMs);
  visit(kCpuTimeOffset, n.cpuTimeMs);
  visit(kReadOperationsOffset, n.readOperations);
  visit(kWriteOperationsOffset, n.writeOperations);
  visit(kReadBytesOffset, n.readBytes);
  visit(kWriteBytesOffset, n.writeBytes);
  visit(kServiceStartTimeOffset, n.serviceStartTime);
  visit(kServiceExtraOffset, n.serviceExtra);
}

// The offsets agree with the field types: each number a visitor gives
// follows the one before it without a gap, the first at begin, the last
// ending at end.
template <typename Numbers, typename ForEach>
constexpr bool NumbersFollowEachOther(ForEach forEach, uint32_t begin, uint32_t end) {
  const Numbers n{};
  uint32_t next = begin;
  bool contiguous = true;
  forEach(n, [&](uint32_t offset, const auto& field) {
    static_assert(sizeof field == 4 || sizeof field == 8);
    contiguous = contiguous && offset == next;
    next = offset + static_cast<uint32_t>(sizeof field);
  });
  return contiguous && next == end;
}
// A record's numbers: right after the 8-byte prefix, up to the image path.
static_assert(NumbersFollowEachOther<RecordNumbers>(
    [](const auto& n, auto&& visit) { ForEachNumber(n, visit); }, kBlockSizeOffset + 4,
    kBlockImagePathOffset));
// The header's: from the first byte up to the reserved bytes.
static_assert(NumbersFollowEachOther<ReportHeader>(
    [](const auto& h, auto&& visit) { ForEachHeaderNumber(h, visit); }, 0, kHeaderReservedOffset));

// Which measures a record still holds; the others stayed at their zeros
// because the step that takes them failed, or came after the one that did.
// The collectors read in a fixed order, and each stage below follows from it:
// - enumeration: open the process (OpenProcess), read its image path
//   (ModulePath), then its times, command line and counters together.
// - service path: the start tick, ids and texts come from the table; then the
//   process is opened (ServiceOpenProcess), its I/O counters read
//   (IoCounters), then its times (ProcessTimes). A later failure overwrites
//   the stage of an earlier one, so ProcessTimes may hide failed counters:
//   those that are all zero were not taken.
enum class CountersHeld { kNo, kYes, kUnlessAllZero };
struct MeasuresHeld {
  bool start = true;
  bool cpu = true;
  CountersHeld counters = CountersHeld::kYes;
};

// Every stage code with the name the tools show for it and what its record holds.
struct StageEntry {
  FailureStage stage;
  const char* name;
  MeasuresHeld held;
};
inline constexpr StageEntry kFailureStages[] = {
    {StageOpenProcess, "OpenProcess", {false, false, CountersHeld::kNo}},
    {StageModulePath, "ModulePath", {false, false, CountersHeld::kNo}},
    {StageNegativeStartTick, "NegativeStartTick", {}},
    {StageIoCounters, "IoCounters", {true, true, CountersHeld::kNo}},
    {StageProcessTimes, "ProcessTimes", {true, false, CountersHeld::kUnlessAllZero}},
    {StageServiceOpenProcess, "ServiceOpenProcess", {true, false, CountersHeld::kNo}},
};

// What a record of the stage holds; everything for StageNone and unknown codes.
constexpr MeasuresHeld MeasuresHeldAt(uint32_t stage) {
  for (const StageEntry& e : kFailureStages)
    if (e.stage == stage) return e.held;
  return {};
}

// The name of a failure stage; null for StageNone and for unknown codes.
constexpr const char* FailureStageName(uint32_t stage) {
  for (const StageEntry& e : kFailureStages)
    if (e.stage == stage) return e.name;
  return nullptr;
}

}  // namespace psp::report
