#include "format/proc_startup_record.h"

#include <gtest/gtest.h>

namespace psp {
namespace {

TEST(RecordOrder, SignedStartTickAscending) {
  ProcStartupRecordList records;
  for (int32_t tick : {5, -1, 0, 2147483647, -2147483647 - 1, 5}) {
    auto r = std::make_unique<ProcStartupRecord>();
    r->startTickMs = tick;
    records.push_back(std::move(r));
  }
  SortByStartTick(records);
  for (size_t i = 1; i < records.size(); ++i)
    EXPECT_LE(records[i - 1]->startTickMs, records[i]->startTickMs);
  EXPECT_EQ(records.front()->startTickMs, -2147483647 - 1);
  EXPECT_EQ(records[0]->spareValue, 2u);
}

}  // namespace
}  // namespace psp
