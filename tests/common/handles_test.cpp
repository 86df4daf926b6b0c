#include "common/handles.h"

#include <gtest/gtest.h>

namespace psp {
namespace {

// A failed call's error must survive the release of what the failing step
// held, even when the release itself fails: callers read the error after
// their owners let go.
TEST(UniqueOwner, ReleasingKeepsTheLastError) {
  // A value no kernel object has: closing it fails and sets an error of its own.
  UniqueHandle stale(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7FFFFFF0)));
  UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event.valid());

  ::SetLastError(ERROR_ACCESS_DENIED);
  stale.reset();
  event.reset();
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(stale.valid());
  EXPECT_FALSE(event.valid());
}

}  // namespace
}  // namespace psp
