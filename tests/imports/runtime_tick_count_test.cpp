// The threading runtime's timed waits take their clock from the program's
// own GetTickCount64 slot (common/runtime_tick_count.cpp): this test links it
// as the programs do, so its import table has no GetTickCount64 and its
// timed waits still last as long as asked.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/imports/pe_image.h"
#include "tests/support/test_support.h"

namespace psp::pe {
namespace {

std::wstring OwnPath() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

TEST(RuntimeTickCount, NotImportedFromKernel32) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(test::ReadWholeFile(OwnPath(), bytes));
  ImageSummary image;
  std::string error;
  ASSERT_TRUE(ReadImage(bytes, image, error)) << error;
  for (const ImportedLibrary& library : image.imports)
    for (const std::string& function : library.functions)
      EXPECT_NE(function, "GetTickCount64") << library.name;
}

TEST(RuntimeTickCount, TimedWaitsLastAsLongAsAsked) {
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock<std::mutex> lock(mutex);
  const DWORD begin = ::GetTickCount();
  const std::cv_status status = never.wait_for(lock, std::chrono::milliseconds(300));
  const DWORD waited = ::GetTickCount() - begin;
  EXPECT_EQ(status, std::cv_status::timeout);
  EXPECT_GE(waited + 20, 300u);  // the tick count moves in steps of a clock tick
  EXPECT_LT(waited, 5000u);

  std::timed_mutex held;
  held.lock();
  const DWORD lockBegin = ::GetTickCount();
  std::thread other([&] { EXPECT_FALSE(held.try_lock_for(std::chrono::milliseconds(300))); });
  other.join();
  const DWORD lockWaited = ::GetTickCount() - lockBegin;
  EXPECT_GE(lockWaited + 20, 300u);
  EXPECT_LT(lockWaited, 5000u);
  held.unlock();
}

}  // namespace
}  // namespace psp::pe
