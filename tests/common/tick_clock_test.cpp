#include "common/tick_clock.h"

#ifdef _WIN32
#include "common/system_library.h"
#endif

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

// The 64-bit count goes on past the 32-bit count's wrap and never back.
TEST(TickClock, ContinuedCountCarriesIntoTheHighPart) {
  struct Case {
    uint64_t last;
    uint32_t now;
    uint64_t next;
  };
  const Case cases[] = {
      {0, 1000, 1000},
      {1000, 1000, 1000},
      {0xFFFFFF00u, 0x10, 0x100000010ull},     // wrapped
      {0x1FFFFFFF0ull, 0x5, 0x200000005ull},   // wrapped a second time
      {0x100000010ull, 0x20, 0x100000020ull},  // after the wrap, same high part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.last << " then " << c.now);
    EXPECT_EQ(ContinueTickCount(c.last, c.now), c.next);
  }
}

#ifdef _WIN32
// Both sources of the 64-bit count move with GetTickCount: the system's
// GetTickCount64 (which Wine has) and the continued count of systems without it.
TEST(TickClock, TickCount64FollowsTheSystemCount) {
  const uint64_t continuedStart = ContinuedTickCount();
  const uint64_t start = TickCount64();
  const DWORD tickStart = ::GetTickCount();
  ::Sleep(200);
  const DWORD ticked = ::GetTickCount() - tickStart;
  EXPECT_NEAR(static_cast<double>(TickCount64() - start), ticked, 50);
  EXPECT_NEAR(static_cast<double>(ContinuedTickCount() - continuedStart), ticked, 50);
  const UniqueLibrary kernel32 = HoldLoadedLibrary(L"kernel32.dll");
  const auto system = ExportOf<ULONGLONG(WINAPI*)()>(kernel32, "GetTickCount64");
  ASSERT_NE(system, nullptr);
  EXPECT_NEAR(static_cast<double>(TickCount64()), static_cast<double>(system()), 50);
}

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
