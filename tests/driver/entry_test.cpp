#include <gtest/gtest.h>

#include "driver/token_privilege.h"
#include "driver/zproc_startup_perf_reporter.h"
#include "tests/support/test_support.h"
#include "tests/support/text.h"

namespace psp {
namespace {

std::wstring Program() { return test::Quote(test::BinDir() + L"\\proc_startup_perf.exe"); }

TEST(Entry, ExitsWithOneAndPrintsNothingWithOrWithoutArguments) {
  for (const std::wstring args : {L"", L" /upload now --verbose", L" \"x y\" z"}) {
    test::ProcessResult run = test::RunProcess(Program() + args, 120000);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u) << "arguments:" << test::Utf8(args);
    EXPECT_EQ(run.output, "");
  }
}

TEST(Reporter, ModeIsOneUntilSetAndStartsEmpty) {
  ZProcStartupPerfReporter reporter;
  EXPECT_EQ(reporter.mode(), 1);
  EXPECT_EQ(reporter.collection().collectError, 0);
  EXPECT_EQ(reporter.collection().collectTickMs, 0u);
  EXPECT_EQ(reporter.collection().collectTime, 0u);
  EXPECT_TRUE(reporter.collection().records.empty());
  reporter.SetMode(0);
  EXPECT_EQ(reporter.mode(), 0);
}

TEST(Reporter, OwnsTheCollectionItIsGiven) {
  Collection collection;
  for (int i = 0; i < 3; ++i) collection.records.push_back(std::make_unique<ProcStartupRecord>());
  collection.collectError = 5;
  const ProcStartupRecord* first = collection.records.front().get();
  auto reporter = std::make_unique<ZProcStartupPerfReporter>(std::move(collection));
  ASSERT_EQ(reporter->collection().records.size(), 3u);
  EXPECT_EQ(reporter->collection().records.front().get(), first);
  EXPECT_EQ(reporter->collection().collectError, 5);
  reporter.reset();  // frees every record
}

TEST(EnablePrivilege, KnownPrivilegesSucceedAndUnknownNamesFail) {
  EXPECT_EQ(ZTokenPrivilege::EnablePrivilege(L"SeDebugPrivilege", true), 0);
  EXPECT_EQ(ZTokenPrivilege::EnablePrivilege(L"SeTakeOwnershipPrivilege", true), 0);
  // ERROR_NO_SUCH_PRIVILEGE (1313) in HRESULT_FROM_WIN32 form.
  EXPECT_EQ(static_cast<uint32_t>(ZTokenPrivilege::EnablePrivilege(L"SeNoSuchPrivilege", true)),
            0x80070521u);
}

}  // namespace
}  // namespace psp
