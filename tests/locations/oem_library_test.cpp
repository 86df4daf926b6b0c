#include <gtest/gtest.h>

#include <thread>

#include "common/handles.h"
#include "locations/oem_library.h"
#include "locations/zlocker_event.h"
#include "tests/support/isolated_registry.h"
#include "tests/locations/probe_run.h"
#include "tests/support/text.h"

namespace psp {
namespace {

using Values = std::map<std::string, std::string>;
using Calls = std::vector<std::string>;

// Runs the probe's name resolution against a private registry.
Values Names(const test::ProbeFolder& probe, const test::IsolatedRegistry& hklm) {
  Values values;
  test::ProcessResult run =
      probe.Run(L"--hklm " + test::Quote(hklm.machineSubkey()) + L" names", values);
  EXPECT_TRUE(run.finished && run.exitCode == 0) << run.output;
  return values;
}

TEST(OemNames, NoLibraryKeepsTheDefaultsAndQueriesNothing) {
  test::IsolatedRegistry hklm;
  test::ProbeFolder probe;
  Values v = Names(probe, hklm);
  EXPECT_EQ(v["loaded"], "0");
  EXPECT_EQ(v["key"], "SOFTWARE\\Tovin");
  EXPECT_EQ(v["product"], "Tovin");
  EXPECT_EQ(v["recycle"], "TovinRecycle");
  EXPECT_TRUE(probe.OemCalls().empty());
}

TEST(OemNames, MinusOneKeepsTheDefaultsButTheStringsAreStillAsked) {
  test::IsolatedRegistry hklm;
  test::ProbeFolder probe;
  probe.AddOemLibrary(L"full", "[int]\n13=-1\n[str]\n12=Acme\n14=AcmeP\n15=AcmeR\n");
  Values v = Names(probe, hklm);
  EXPECT_EQ(v["loaded"], "1");
  EXPECT_EQ(v["key"], "SOFTWARE\\Tovin");
  EXPECT_EQ(v["product"], "Tovin");
  EXPECT_EQ(v["recycle"], "TovinRecycle");
  EXPECT_EQ(probe.OemCalls(), (Calls{"int 13", "str 12 260", "str 14 260", "str 15 260"}));
}

TEST(OemNames, BrandReplacesTheKeyAndTheInstallDirIsReadFromIt) {
  test::IsolatedRegistry hklm;
  ASSERT_TRUE(hklm.SetMachineString(L"SOFTWARE\\Tovin", L"Install Path", L"C:\\TovinDir"));
  ASSERT_TRUE(hklm.SetMachineString(L"SOFTWARE\\Acme", L"Install Path", L"C:\\AcmeDir"));
  test::ProbeFolder probe;
  probe.AddOemLibrary(L"full", "[int]\n13=0\n[str]\n12=Acme\n14=AcmeP\n15=AcmeR\n");
  Values v = Names(probe, hklm);
  EXPECT_EQ(v["key"], "SOFTWARE\\Acme");
  EXPECT_EQ(v["product"], "AcmeP");
  EXPECT_EQ(v["recycle"], "AcmeR");
  EXPECT_EQ(v["install_status"], "0");
  EXPECT_EQ(v["install"], "C:\\AcmeDir");
}

TEST(OemNames, LongAnswerComesWithTheRetryAndUnknownIdsAreAskedTwice) {
  test::IsolatedRegistry hklm;
  test::ProbeFolder probe;
  probe.AddOemLibrary(L"full", "[int]\n13=5\n[str]\n12=x\n12.repeat=300\n");
  Values v = Names(probe, hklm);
  EXPECT_EQ(v["key"], "SOFTWARE\\" + std::string(300, 'x'));
  EXPECT_EQ(v["product"], "");
  EXPECT_EQ(v["recycle"], "");
  EXPECT_EQ(probe.OemCalls(), (Calls{"int 13", "str 12 260", "str 12 301", "str 14 260",
                                     "str 14 261", "str 15 260", "str 15 261"}));
}

TEST(OemNames, LibraryWithOnlyTheIntegerQueryOverridesWithEmptyNames) {
  test::IsolatedRegistry hklm;
  test::ProbeFolder probe;
  probe.AddOemLibrary(L"int_only", "[int]\n13=0\n[str]\n12=Acme\n");
  Values v = Names(probe, hklm);
  EXPECT_EQ(v["loaded"], "1");
  EXPECT_EQ(v["key"], "SOFTWARE\\");
  EXPECT_EQ(v["product"], "");
  EXPECT_EQ(v["recycle"], "");
  EXPECT_EQ(probe.OemCalls(), (Calls{"int 13"}));
}

TEST(OemLoad, SecondLoadAfterSuccessDoesNotLoadAgain) {
  test::ProbeFolder probe;
  probe.AddOemLibrary(L"full", "");
  Values v;
  ASSERT_TRUE(probe.Run(L"load-twice", v).finished);
  EXPECT_EQ(v["first"], "1");
  EXPECT_EQ(v["second"], "1");
  EXPECT_EQ(v["still_loaded"], "0");
}

TEST(OemLoad, SecondLoadAfterFailureDoesNotLookAgain) {
  test::ProbeFolder probe;
  Values v;
  ASSERT_TRUE(probe.Run(L"load-after-copy " + test::Quote(test::OemStandIn(L"full")), v).finished);
  EXPECT_EQ(v["first"], "0");
  EXPECT_EQ(v["copied"], "1");
  EXPECT_EQ(v["second"], "0");
  EXPECT_EQ(v["loaded"], "0");
}

TEST(OemLoad, LooksOnlyBesideTheNamedModule) {
  test::ProbeFolder probe;
  probe.AddOemLibrary(L"full", "");  // beside the probe, which is also the current directory
  const struct {
    std::wstring module;
    const char* loaded;
  } cases[] = {{probe.exeName(), "1"}, {L"kernel32.dll", "0"}, {L"psp_not_loaded.dll", "0"}};
  for (const auto& c : cases) {
    Values v;
    ASSERT_TRUE(probe.Run(L"load-named " + test::Quote(c.module), v).finished);
    EXPECT_EQ(v["loaded"], c.loaded) << test::Utf8(c.module);
  }
}

// Takes the OEM event the way another process of the session would.
class HeldOemLock : public ::testing::Test {
 protected:
  void SetUp() override {
    event.reset(::CreateEventW(nullptr, FALSE, TRUE, kOemLockEventName));
    ASSERT_TRUE(event);
    ASSERT_EQ(::WaitForSingleObject(event.get(), 10000), WAIT_OBJECT_0);
    probe.AddOemLibrary(L"full", "[int]\n13=7\n");
  }
  void TearDown() override { ::SetEvent(event.get()); }

  UniqueHandle event;
  test::ProbeFolder probe;
};

TEST_F(HeldOemLock, QueryWaitsUntilTheHolderSignals) {
  // Signals a while after the probe announced its query.
  std::thread holder([this] {
    for (int i = 0; i < 3000 && !test::FileExists(probe.dir() + L"\\querying"); ++i) ::Sleep(10);
    ::Sleep(1200);
    ::SetEvent(event.get());
  });
  Values v;
  test::ProcessResult run = probe.Run(L"lockint", v);
  holder.join();
  ASSERT_TRUE(run.finished) << run.output;
  EXPECT_EQ(v["result"], "7");
  const int waited = std::stoi(v["elapsed_ms"]);
  EXPECT_GE(waited, 1000);
  EXPECT_LT(waited, static_cast<int>(kOemLockWaitMs));
  // The probe gave the lock back when its query ended.
  EXPECT_EQ(::WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
}

TEST_F(HeldOemLock, AbandonedLockDelaysTheQueryOnlyForTheBound) {
  Values v;
  test::ProcessResult run = probe.Run(L"lockint", v);
  ASSERT_TRUE(run.finished) << run.output;
  EXPECT_EQ(v["result"], "7");
  const int waited = std::stoi(v["elapsed_ms"]);
  EXPECT_GE(waited, static_cast<int>(kOemLockWaitMs) - 100);
  EXPECT_LT(waited, static_cast<int>(kOemLockWaitMs) + 2000);
  // The probe never held the event, so it must not have signalled it.
  EXPECT_EQ(::WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
}

TEST(OemLibraryObject, ExistsWithItsLockBeforeAnyUse) {
  // Start-up made it: the first call here finds the lock and nothing loaded.
  OemLibrary& oem = OemLibrary::Instance();
  EXPECT_FALSE(oem.loadAttempted());
  EXPECT_EQ(oem.module(), nullptr);
  ASSERT_NE(oem.lock(), nullptr);
  EXPECT_NE(static_cast<ZLockerEvent*>(oem.lock())->eventHandle(), nullptr);
}

}  // namespace
}  // namespace psp
