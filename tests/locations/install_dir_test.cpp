#include <gtest/gtest.h>

#include <string>

#include "locations/product_paths.h"
#include "tests/support/isolated_registry.h"
#include "tests/locations/probe_run.h"
#include "tests/support/test_support.h"

namespace psp {
namespace {

constexpr wchar_t kKey[] = L"SOFTWARE\\Tovin";
constexpr wchar_t kValue[] = L"Install Path";

class InstallDir : public ::testing::Test {
 protected:
  Status Get(std::wstring& out) { return paths.GetInstallDir(out, true); }

  test::IsolatedRegistry hklm;
  ProductPaths paths;  // no OEM library beside the test: the built-in key
};

struct StoredCase {
  const char* name;
  DWORD type;
  std::wstring data;   // written as is, terminator only if it holds one
  size_t chars;        // how many of data's characters the value gets (0: all)
  bool accepted;
  std::wstring expected;  // when accepted
};

TEST_F(InstallDir, StoredValueIsTakenAsStoredOrFallsBackToTheModulesDirectory) {
  const std::wstring terminated259 = std::wstring(259, L'a') + L'\0';
  const std::wstring terminated260 = std::wstring(260, L'a') + L'\0';
  const StoredCase cases[] = {
      {"trailing backslash kept", REG_SZ, std::wstring(L"C:\\Tovin\\", 10), 0, true, L"C:\\Tovin\\"},
      {"expand type not expanded", REG_EXPAND_SZ, std::wstring(L"%SystemRoot%\\T", 15), 0, true,
       L"%SystemRoot%\\T"},
      {"empty data", REG_SZ, L"", 0, true, L""},
      {"259 characters", REG_SZ, terminated259, 0, true, std::wstring(259, L'a')},
      {"260 characters", REG_SZ, terminated260, 0, false, L""},
      // The platform adds a forgotten terminator when one follows in memory,
      // so the text stored goes on beyond what the value is given.
      {"no terminator", REG_SZ, L"C:\\TovinXY", 8, false, L""},
      {"dword", REG_DWORD, std::wstring(L"\x0001\x0000", 2), 0, false, L""},
      {"binary", REG_BINARY, std::wstring(L"C:\\x", 5), 0, false, L""},
  };
  for (const StoredCase& c : cases) {
    ASSERT_TRUE(hklm.SetMachineValue(kKey, kValue, c.type, c.data.data(),
                              static_cast<DWORD>((c.chars ? c.chars : c.data.size()) * sizeof(wchar_t))));
    std::wstring out = L"(unset)";
    EXPECT_EQ(Get(out), 0) << c.name;
    EXPECT_EQ(out, c.accepted ? c.expected : test::BinDir()) << c.name;
  }
}

TEST_F(InstallDir, MissingKeyOrValueFallsBackToTheModulesDirectory) {
  std::wstring out;
  EXPECT_EQ(Get(out), 0);
  EXPECT_EQ(out, test::BinDir());
  ASSERT_TRUE(hklm.SetMachineString(kKey, L"Other", L"C:\\elsewhere"));
  out.clear();
  EXPECT_EQ(paths.GetInstallDir(out, false), 0);
  EXPECT_EQ(out, test::BinDir());
}

TEST_F(InstallDir, ValueChangedBetweenCallsIsReadAfresh) {
  std::wstring first, second;
  ASSERT_TRUE(hklm.SetMachineString(kKey, kValue, L"C:\\One"));
  EXPECT_EQ(Get(first), 0);
  ASSERT_TRUE(hklm.SetMachineString(kKey, kValue, L"D:\\Two\\"));
  EXPECT_EQ(Get(second), 0);
  EXPECT_EQ(first, L"C:\\One");
  EXPECT_EQ(second, L"D:\\Two\\");
}

TEST(InstallDirInDriveRoot, IsTheRootWithItsBackslash) {
  test::IsolatedRegistry hklm;
  const test::ProgramCopy probe(L"locations_probe.exe", L"C:");
  test::ProcessResult run = probe.Run(L"--hklm " + test::Quote(hklm.machineSubkey()) + L" names");
  ASSERT_TRUE(run.finished) << run.output;
  std::erase(run.output, '\r');
  EXPECT_NE(run.output.find("install_status=0\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("install=C:\\\n"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace psp
