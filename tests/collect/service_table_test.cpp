#include "collect/service_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "collect/service_record.h"
#include "collect/process_rules.h"
#include "tests/collect/table_bytes.h"

namespace psp {
namespace {

using service_table::HeaderCheck;
using test::TableBytes;

TEST(CheckView, AcceptsOrRefusesEachHeader) {
  struct Case {
    const char* name;
    uint32_t count, capacity;
    void (*spoil)(std::vector<uint8_t>&);
    HeaderCheck expected;
  };
  const Case cases[] = {
      {"valid", 3, 3, [](std::vector<uint8_t>&) {}, HeaderCheck::kOk},
      {"empty table", 0, 0, [](std::vector<uint8_t>&) {}, HeaderCheck::kOk},
      {"2000 entries", 2000, 2000, [](std::vector<uint8_t>&) {}, HeaderCheck::kOk},
      {"2001 entries", 2001, 2001, [](std::vector<uint8_t>&) {}, HeaderCheck::kTooManyEntries},
      {"count past 2000 beyond the view", 0xFFFFFFFF, 1, [](std::vector<uint8_t>&) {},
       HeaderCheck::kTooManyEntries},
      {"bad magic", 1, 1, [](std::vector<uint8_t>& b) { b[0] = 0x48; }, HeaderCheck::kBadMagic},
      {"bad version", 1, 1, [](std::vector<uint8_t>& b) { b[4] = 0x02; }, HeaderCheck::kBadVersion},
      {"entries past the view", 5, 4, [](std::vector<uint8_t>&) {}, HeaderCheck::kOutOfBounds},
      {"offset past the view", 1, 1, [](std::vector<uint8_t>& b) { StoreLE32(&b[12], 0x7FFFFF00); },
       HeaderCheck::kOutOfBounds},
      {"offset wraps 32 bits", 1, 1, [](std::vector<uint8_t>& b) { StoreLE32(&b[12], 0xFFFFFF00); },
       HeaderCheck::kOutOfBounds},
      {"table header cut", 0, 0, [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); },
       HeaderCheck::kOutOfBounds},
      {"header cut", 0, 0, [](std::vector<uint8_t>& b) { b.resize(15); }, HeaderCheck::kOutOfBounds},
      {"nothing", 0, 0, [](std::vector<uint8_t>& b) { b.clear(); }, HeaderCheck::kOutOfBounds},
  };
  for (const Case& c : cases) {
    TableBytes t(c.count, c.capacity);
    c.spoil(t.bytes);
    // Copy to an exact-size heap block so that ASan sees any read past it.
    std::vector<uint8_t> view(t.bytes);
    view.shrink_to_fit();
    EXPECT_EQ(service_table::CheckView(view).result, c.expected) << c.name;
  }
}

TEST(CheckView, CapacityIsWhatTheViewHoldsUpTo2000) {
  EXPECT_EQ(service_table::CheckView(TableBytes(2, 7).bytes).entryCapacity, 7u);
  EXPECT_EQ(service_table::CheckView(TableBytes(2, 2100).bytes).entryCapacity, 2000u);
  TableBytes partial(1, 2);
  partial.bytes.resize(partial.bytes.size() - 1);
  EXPECT_EQ(service_table::CheckView(partial.bytes).entryCapacity, 1u);
}

TEST(CheckMessage, NamesTheRefusals) {
  EXPECT_STREQ(service_table::CheckMessage(HeaderCheck::kBadMagic), "file magic is not equal");
  EXPECT_STREQ(service_table::CheckMessage(HeaderCheck::kBadVersion), "file version error");
  EXPECT_STREQ(service_table::CheckMessage(HeaderCheck::kTooManyEntries), "too many processes");
}

TEST(CopyEntries, CopiesEveryEntryExactly) {
  TableBytes t(3, 3);
  for (size_t i = 0; i < 3 * service_table::kEntrySize; ++i)
    t.entry(0)[i] = static_cast<uint8_t>(i * 7 + 1);
  service_table::EntryBlocks blocks;
  service_table::ReserveBlocks(blocks, 1);  // fewer than the count: the rest come while copying
  size_t copied = 0;
  ASSERT_TRUE(service_table::CopyEntries(t.table(), 3, blocks, copied));
  ASSERT_EQ(copied, 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(0, std::memcmp(blocks[i]->bytes, t.entry(i), service_table::kEntrySize)) << i;
}

// The table's pages are read up to the last byte of the entries to be
// copied and no further (the sanitizer builds see a read past the bytes);
// the blocks are ready for all of them.
TEST(PrepareCopy, ReadsTheTableUpToItsLastEntryAndReadiesTheBlocks) {
  for (size_t count : {size_t{0}, size_t{1}, size_t{4}}) {
    SCOPED_TRACE(count);
    std::vector<uint8_t> exact(service_table::kEntriesOffset + count * service_table::kEntrySize, 1);
    service_table::EntryBlocks blocks;
    service_table::PrepareCopy(exact.data(), count, blocks);
    EXPECT_EQ(blocks.size(), count);
    EXPECT_EQ(exact, std::vector<uint8_t>(exact.size(), 1));  // only read
  }
}

TEST(CopyEntries, RefusesACountThatOutgrowsTheView) {
  TableBytes t(2, 2);
  const auto checked = service_table::CheckView(t.bytes);
  ASSERT_EQ(checked.result, HeaderCheck::kOk);
  t.SetCount(3);  // raised after the check, as a writer might
  std::vector<uint8_t> view(t.bytes);
  view.shrink_to_fit();
  service_table::EntryBlocks blocks;
  size_t copied = 7;
  EXPECT_FALSE(service_table::CopyEntries(view.data() + TableBytes::kOffset, checked.entryCapacity,
                                          blocks, copied));
  EXPECT_EQ(copied, 0u);
}

TEST(DecodeEntry, ReadsFieldsAndBoundsTextsToTheirFields) {
  TableBytes t(1, 1);
  uint8_t* e = t.entry(0);
  StoreLE32(e + service_table::kProcessIdOffset, 0x11223344);
  StoreLE32(e + service_table::kParentProcessIdOffset, 0x55667788);
  StoreLE64(e + service_table::kStartTimeOffset, 0x0102030405060708ull);
  StoreLE64(e + service_table::kExtraOffset, 0xF0E0D0C0B0A09080ull);
  t.SetText(0, service_table::kImagePathOffset, u"C:\\a.exe");
  // Arguments without a terminator: 260 characters, then the next field's bytes.
  t.SetText(0, service_table::kArgumentsOffset, std::u16string(260, u'x'));
  const service_table::Entry d = service_table::DecodeEntry(e);
  EXPECT_EQ(d.processId, 0x11223344u);
  EXPECT_EQ(d.parentProcessId, 0x55667788u);
  EXPECT_EQ(d.startTime, 0x0102030405060708ull);
  EXPECT_EQ(d.extra, 0xF0E0D0C0B0A09080ull);
  EXPECT_EQ(d.imagePath, u"C:\\a.exe");
  EXPECT_EQ(d.arguments, std::u16string(260, u'x'));

  t.SetText(0, service_table::kImagePathOffset, std::u16string(260, u'p'));
  EXPECT_EQ(service_table::DecodeEntry(e).imagePath, std::u16string(260, u'p'));
}

service_table::Entry MakeEntry(uint32_t pid, uint64_t startTime, std::u16string args) {
  service_table::Entry e;
  e.processId = pid;
  e.parentProcessId = 9;
  e.startTime = startTime;
  e.extra = 0xABCDEF;
  e.imagePath = u"C:\\p.exe";
  e.arguments = std::move(args);
  return e;
}

TEST(RecordFromServiceEntry, TakesTheTableAsItStands) {
  const auto r = RecordFromServiceEntry(MakeEntry(1234, 123456789, u"-a b"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->processId, 1234u);
  EXPECT_EQ(r->parentProcessId, 9u);
  EXPECT_EQ(r->startTickMs, 12345);
  EXPECT_EQ(r->serviceStartTime, 123456789u);
  EXPECT_EQ(r->serviceExtra, 0xABCDEFu);
  EXPECT_EQ(r->imagePath, L"C:\\p.exe");
  EXPECT_EQ(r->commandLine, L"C:\\p.exe -a b");
  EXPECT_EQ(r->failureStage, 0u);
  EXPECT_EQ(r->spareValue, 2u);
  EXPECT_EQ(RecordFromServiceEntry(MakeEntry(1, 0, u""))->commandLine, L"C:\\p.exe ");
  EXPECT_EQ(RecordFromServiceEntry(MakeEntry(0, 0, u"")), nullptr);
  EXPECT_EQ(RecordFromServiceEntry(MakeEntry(4, 0, u"")), nullptr);
}

TEST(RecordFromServiceEntry, CommandLineOfTwoFullFieldsIsNotCut) {
  const auto r = RecordFromServiceEntry(MakeEntry(8, 0, std::u16string(260, u'a')));
  EXPECT_EQ(r->commandLine.size(), 8u + 1 + 260);
}

// A service record whose start tick reads negative is marked like an
// enumerated one, unless a measuring step failed and left its own code.
TEST(MarkNegativeStartTick, MarksOnlyUnmarkedNegativeRecords) {
  const uint64_t negative = (uint64_t{0x80000000u} + 5) * 10000;
  auto r = RecordFromServiceEntry(MakeEntry(8, negative, u""));
  EXPECT_EQ(r->startTickMs, -2147483643);
  MarkNegativeStartTick(*r);
  EXPECT_EQ(r->failureStage, StageNegativeStartTick);
  EXPECT_EQ(r->lastError, 0u);

  auto failed = RecordFromServiceEntry(MakeEntry(8, negative, u""));
  failed->failureStage = StageProcessTimes;
  failed->lastError = 5;
  MarkNegativeStartTick(*failed);
  EXPECT_EQ(failed->failureStage, StageProcessTimes);
  EXPECT_EQ(failed->lastError, 5u);

  auto positive = RecordFromServiceEntry(MakeEntry(8, 10000, u""));
  MarkNegativeStartTick(*positive);
  EXPECT_EQ(positive->failureStage, 0u);
}

TEST(StartTick, FollowsThe32BitTickScale) {
  constexpr uint64_t kMs = 10000;
  const uint64_t now = 130000000000000000ull;
  struct Case {
    uint64_t elapsedMs;
    uint32_t tick;
    int32_t expected;
  };
  const Case cases[] = {
      {1000, 5000, 4000},
      {0, 0, 0},
      // created while the tick count stood at 2^31 or more
      {10, 0x80000010u, static_cast<int32_t>(0x80000006u)},
      // created before the last wrap, by less than 2^31 ms
      {300, 100, -200},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartTickFromTimes(now, now - c.elapsedMs * kMs, c.tick), c.expected)
        << c.elapsedMs << " " << c.tick;
  EXPECT_EQ(StartTickFromServiceTime((uint64_t{0xFFFFFFFFu}) * kMs + 9999), -1);
  EXPECT_EQ(StartTickFromServiceTime((uint64_t{1} << 32) * kMs + 7 * kMs), 7);
}

}  // namespace
}  // namespace psp
