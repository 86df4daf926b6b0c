// The service's table as its publisher lays it out, with every offset written
// here as a number on purpose: the stand-in service, the table fixtures and
// the fuzz target all take their offsets from collect/service_table.h, so
// only numbers stated apart from it can show that one of them moved.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "collect/service_table.h"

namespace psp {
namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  Put32(b, at, static_cast<uint32_t>(v));
  Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}
void PutText(std::vector<uint8_t>& b, size_t at, const std::u16string& text) {
  for (size_t c = 0; c <= text.size(); ++c) {
    const char16_t unit = c < text.size() ? text[c] : u'\0';
    b.at(at + 2 * c) = static_cast<uint8_t>(unit);
    b.at(at + 2 * c + 1) = static_cast<uint8_t>(unit >> 8);
  }
}

struct Published {
  uint32_t processId, parentProcessId;
  uint64_t startTime, extra;
  std::u16string imagePath, arguments;
};

TEST(ServiceTableLayout, TheReaderFindsEachFieldWhereThePublisherPutsIt) {
  const Published published[] = {
      {0x11223344, 0x55667788, 0x0102030405060708, 0x1112131415161718, u"C:\\a.exe", u"-x"},
      {0x21222324, 0x25262728, 0x3132333435363738, 0x4142434445464748, u"C:\\b\\c.exe", u""},
  };
  const size_t tableAt = 72;  // where the header says the table is
  std::vector<uint8_t> view(tableAt + 440 + 2 * 1160, 0xA5);  // the bytes the reader skips hold noise
  Put32(view, 0, 0x00505249);  // magic
  Put32(view, 4, 0x00010003);  // version
  Put32(view, 12, tableAt);    // tableOffset
  Put32(view, tableAt + 4, 0);   // guard
  Put32(view, tableAt + 8, 0);   // readerCount
  Put32(view, tableAt + 12, 0);  // writerFlag
  Put32(view, tableAt + 32, 2);  // entryCount
  for (size_t i = 0; i < 2; ++i) {
    const size_t entry = tableAt + 440 + i * 1160;
    PutText(view, entry + 4, published[i].imagePath);
    Put32(view, entry + 524, published[i].processId);
    Put32(view, entry + 528, published[i].parentProcessId);
    Put64(view, entry + 552, published[i].startTime);
    PutText(view, entry + 560, published[i].arguments);
    Put64(view, entry + 1080, published[i].extra);
  }

  const service_table::CheckedTable checked = service_table::CheckView(view);
  ASSERT_EQ(checked.result, service_table::HeaderCheck::kOk);
  EXPECT_EQ(checked.tableOffset, tableAt);
  EXPECT_EQ(checked.entryCount, 2u);
  EXPECT_EQ(checked.entryCapacity, 2u);  // the view ends after two entries of 1160 bytes

  service_table::EntryBlocks blocks;
  size_t copied = 0;
  ASSERT_TRUE(service_table::CopyEntries(view.data() + tableAt, checked.entryCapacity, blocks, copied));
  ASSERT_EQ(copied, 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const service_table::Entry e = service_table::DecodeEntry(blocks[i]->bytes);
    EXPECT_EQ(e.processId, published[i].processId);
    EXPECT_EQ(e.parentProcessId, published[i].parentProcessId);
    EXPECT_EQ(e.startTime, published[i].startTime);
    EXPECT_EQ(e.extra, published[i].extra);
    EXPECT_EQ(e.imagePath, published[i].imagePath);
    EXPECT_EQ(e.arguments, published[i].arguments);
  }
}

}  // namespace
}  // namespace psp
