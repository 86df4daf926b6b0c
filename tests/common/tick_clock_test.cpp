#include "common/tick_clock.h"

#include <gtest/gtest.h>

namespace psp {
namespace {

TEST(TickClock, ElapsedIsRightAcrossTheWrap) {
  struct Case {
    uint32_t start, now, elapsed;
  };
  const Case cases[] = {
      {1000, 1500, 500},
      {0xFFFFFF00u, 0x00000100u, 0x200},  // the count wrapped in between
      {0xFFFFFFFFu, 0, 1},
      {7, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " -> " << c.now);
    EXPECT_EQ(ElapsedMs(c.start, c.now), c.elapsed);
  }
  EXPECT_TRUE(LimitReached(0xFFFFFFF0u, 0x10, 0x20));
  EXPECT_FALSE(LimitReached(0xFFFFFFF0u, 0x10, 0x21));
}

#ifdef _WIN32
// A wait that never succeeds lasts its limit in time, however long each
// Sleep(1) takes, and one that succeeds returns at once.
TEST(TickClock, RetryForIsBoundedByElapsedTime) {
  const DWORD begin = ::GetTickCount();
  int tries = 0;
  EXPECT_FALSE(RetryFor(300, [&] { return ++tries, false; }));
  const DWORD waited = ::GetTickCount() - begin;
  EXPECT_GE(waited, 300u);
  EXPECT_LT(waited, 5000u);
  EXPECT_GT(tries, 1);

  tries = 0;
  EXPECT_TRUE(RetryFor(300, [&] { return ++tries == 3; }));
  EXPECT_EQ(tries, 3);
}
#endif

}  // namespace
}  // namespace psp
