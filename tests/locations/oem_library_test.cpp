#include <gtest/gtest.h>

#include <optional>
#include <ostream>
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

// One library answer and what the names resolve to: every listed value as
// the probe prints it, and the library's calls where the case names them.
struct NamesCase {
  const char* name;
  const wchar_t* library;  // stand-in variant beside the probe; nullptr: none
  const char* answers;     // the stand-in's INI text
  Values expected;
  std::optional<Calls> calls;
};

const NamesCase kNamesCases[] = {
    {.name = "NoLibraryKeepsTheDefaultsAndQueriesNothing",
     .library = nullptr,
     .answers = "",
     .expected = {{"loaded", "0"}, {"key", "SOFTWARE\\Tovin"}, {"product", "Tovin"},
                  {"recycle", "TovinRecycle"}},
     .calls = Calls{}},
    {.name = "MinusOneKeepsTheDefaultsButTheStringsAreStillAsked",
     .library = L"full",
     .answers = "[int]\n13=-1\n[str]\n12=Acme\n14=AcmeP\n15=AcmeR\n",
     .expected = {{"loaded", "1"}, {"key", "SOFTWARE\\Tovin"}, {"product", "Tovin"},
                  {"recycle", "TovinRecycle"}},
     .calls = Calls{"int 13", "str 12 260", "str 14 260", "str 15 260"}},
    {.name = "BrandReplacesTheKeyAndTheInstallDirIsReadFromIt",
     .library = L"full",
     .answers = "[int]\n13=0\n[str]\n12=Acme\n14=AcmeP\n15=AcmeR\n",
     .expected = {{"key", "SOFTWARE\\Acme"}, {"product", "AcmeP"}, {"recycle", "AcmeR"},
                  {"install_status", "0"}, {"install", "C:\\AcmeDir"}},
     .calls = std::nullopt},
    {.name = "LongAnswerComesWithTheRetryAndUnknownIdsAreAskedTwice",
     .library = L"full",
     .answers = "[int]\n13=5\n[str]\n12=x\n12.repeat=300\n",
     .expected = {{"key", "SOFTWARE\\" + std::string(300, 'x')}, {"product", ""}, {"recycle", ""}},
     .calls = Calls{"int 13", "str 12 260", "str 12 301", "str 14 260", "str 14 261",
                    "str 15 260", "str 15 261"}},
    {.name = "LibraryWithOnlyTheIntegerQueryOverridesWithEmptyNames",
     .library = L"int_only",
     .answers = "[int]\n13=0\n[str]\n12=Acme\n",
     .expected = {{"loaded", "1"}, {"key", "SOFTWARE\\"}, {"product", ""}, {"recycle", ""}},
     .calls = Calls{"int 13"}},
};

void PrintTo(const NamesCase& c, std::ostream* out) { *out << c.name; }

class OemNames : public ::testing::TestWithParam<NamesCase> {};

// Both products have an install path, so the one the names lead to shows.
TEST_P(OemNames, ResolveAsTheLibraryAnswers) {
  const NamesCase& c = GetParam();
  test::IsolatedRegistry hklm;
  ASSERT_TRUE(hklm.SetMachineString(L"SOFTWARE\\Tovin", L"Install Path", L"C:\\TovinDir"));
  ASSERT_TRUE(hklm.SetMachineString(L"SOFTWARE\\Acme", L"Install Path", L"C:\\AcmeDir"));
  test::ProbeFolder probe;
  if (c.library) probe.AddOemLibrary(c.library, c.answers);
  Values v = Names(probe, hklm);
  for (const auto& [key, value] : c.expected) EXPECT_EQ(v[key], value) << key;
  if (c.calls) {
    EXPECT_EQ(probe.OemCalls(), *c.calls);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OemNames, ::testing::ValuesIn(kNamesCases),
                         [](const ::testing::TestParamInfo<NamesCase>& c) {
                           return std::string(c.param.name);
                         });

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
