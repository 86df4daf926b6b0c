#include "common/status.h"

#include <gtest/gtest.h>

namespace psp {
namespace {

TEST(Status, HresultFromWin32Rule) {
  EXPECT_EQ(StatusFromWin32(0), 0);
  EXPECT_EQ(static_cast<uint32_t>(StatusFromWin32(5)), 0x80070005u);
  EXPECT_EQ(static_cast<uint32_t>(StatusFromWin32(0x12345)), 0x80072345u);
  EXPECT_EQ(static_cast<uint32_t>(StatusFromWin32(0x80004005u)), 0x80004005u);  // negative passes
  EXPECT_EQ(static_cast<uint32_t>(FailureFromWin32(0)), 0x80004005u);
  EXPECT_EQ(static_cast<uint32_t>(FailureFromWin32(2)), 0x80070002u);
}

}  // namespace
}  // namespace psp
