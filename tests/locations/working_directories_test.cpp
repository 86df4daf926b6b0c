#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include "common/handles.h"
#include "locations/directory_access.h"
#include "locations/directory_hold.h"
#include "locations/product_paths.h"
#include "tests/support/directory_link.h"
#include "tests/support/isolated_registry.h"
#include "tests/locations/probe_run.h"
#include "tests/support/test_support.h"

namespace psp {
namespace {

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

class WorkingDirs : public ::testing::Test {
 protected:
  void InstallAt(const std::wstring& dir) {
    ASSERT_TRUE(hklm.SetMachineString(L"SOFTWARE\\Tovin", L"Install Path", dir));
  }

  test::TempDir tmp;
  test::IsolatedRegistry hklm;
  ProductPaths paths;
};

TEST_F(WorkingDirs, ExistingAppDataIsReportedAndLeftUntouched) {
  InstallAt(tmp.path());
  ASSERT_TRUE(::CreateDirectoryW((tmp / L"AppData").c_str(), nullptr));
  ::SetFileAttributesW((tmp / L"AppData").c_str(), FILE_ATTRIBUTE_HIDDEN);
  std::wstring out;
  EXPECT_EQ(paths.GetAppDataDir(out, true, true), 1);
  EXPECT_EQ(out, tmp / L"AppData");
  EXPECT_EQ(Attributes(out), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
}

TEST_F(WorkingDirs, MissingAppDataIsCreatedWithNormalAttributes) {
  InstallAt(tmp.path());
  std::wstring out;
  EXPECT_EQ(paths.GetAppDataDir(out, true, true), 0);
  EXPECT_EQ(out, tmp / L"AppData");
  EXPECT_EQ(Attributes(out), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(WorkingDirs, MissingInstallDirIsCreatedWithIt) {
  InstallAt(tmp / L"Product\\");
  std::wstring out;
  EXPECT_EQ(paths.GetAppDataDir(out, true, true), 0);
  EXPECT_EQ(out, tmp / L"Product\\AppData");  // one backslash before the name
  EXPECT_EQ(Attributes(tmp / L"Product"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(Attributes(out), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(WorkingDirs, PlainFileNamedAppDataCountsAsExisting) {
  InstallAt(tmp.path());
  ASSERT_TRUE(test::WriteWholeFile(tmp / L"AppData", "x", 1));
  std::wstring out;
  EXPECT_EQ(paths.GetAppDataDir(out, true, true), 1);
  EXPECT_EQ(Attributes(out) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(WorkingDirs, WithoutCreateThePathComesBackAndNothingIsMade) {
  InstallAt(tmp / L"Product");
  std::wstring cfg, temp;
  EXPECT_EQ(paths.GetCfgDir(cfg, false, true), 0);
  EXPECT_EQ(paths.GetTempDir(temp, false, true), 0);
  EXPECT_EQ(cfg, tmp / L"Product\\Cfg");
  EXPECT_EQ(temp, tmp / L"Product\\Temp");
  EXPECT_FALSE(test::FileExists(tmp / L"Product"));
}

TEST_F(WorkingDirs, FailedCreationReportsThePlatformErrorWithThePathFilledIn) {
  ASSERT_TRUE(test::WriteWholeFile(tmp / L"file", "x", 1));
  InstallAt(tmp / L"file\\below");
  std::wstring out;
  const Status status = paths.GetAppDataDir(out, true, true);
  EXPECT_LT(status, 0);
  EXPECT_EQ(out, tmp / L"file\\below\\AppData");
  EXPECT_FALSE(test::FileExists(tmp / L"file\\below"));
}

TEST(CreateDirectoryChain, EachDirectoryMadeGetsTheAttributes) {
  test::TempDir tmp;
  ASSERT_EQ(ProductPaths::CreateDirectoryChain(tmp / L"a\\b", FILE_ATTRIBUTE_HIDDEN), 0);
  for (const wchar_t* made : {L"a", L"a\\b"}) {
    EXPECT_EQ(Attributes(tmp / made),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  }
}

TEST(CreateDirectoryChain, EmptyPathDoesNothing) {
  EXPECT_EQ(ProductPaths::CreateDirectoryChain(L"", FILE_ATTRIBUTE_NORMAL), 1);
}

TEST(CreateDirectoryChain, PathStartingWithABackslashFailsOnItsEmptyFirstElement) {
  ::SetLastError(0);
  ::CreateDirectoryW(L"", nullptr);
  const Status platform = FailureFromWin32(::GetLastError());
  const std::wstring path = L"\\psp-chain-" + std::to_wstring(::GetCurrentProcessId()) + L"\\x";
  EXPECT_EQ(ProductPaths::CreateDirectoryChain(path, FILE_ATTRIBUTE_NORMAL), platform);
  EXPECT_LT(platform, 0);
  EXPECT_FALSE(test::FileExists(path.substr(0, path.rfind(L'\\'))));
}

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return L"";
  UniqueLocalMem owner(text);
  return text;
}

TEST(DirectoryDacl, DeniesEveryoneFirstThenAllowsUsersBothInheritable) {
  const struct {
    DWORD allow, deny;
  } masks[] = {{FILE_ALL_ACCESS, 0}, {0x120089, 0x10000}};
  for (const auto& m : masks) {
    DirectoryDacl dacl;
    ASSERT_TRUE(dacl.Build(m.allow, m.deny));
    ASSERT_TRUE(::IsValidAcl(dacl.get()));
    ASSERT_EQ(dacl.get()->AceCount, 2);
    void* ace = nullptr;
    ASSERT_TRUE(::GetAce(dacl.get(), 0, &ace));
    auto* denied = static_cast<ACCESS_DENIED_ACE*>(ace);
    EXPECT_EQ(denied->Header.AceType, ACCESS_DENIED_ACE_TYPE);
    EXPECT_EQ(denied->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_EQ(denied->Mask, m.deny);
    EXPECT_EQ(SidText(&denied->SidStart), L"S-1-1-0");
    ASSERT_TRUE(::GetAce(dacl.get(), 1, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_EQ(allowed->Mask, m.allow);
    EXPECT_EQ(SidText(&allowed->SidStart), L"S-1-5-32-545");
  }
}

TEST(DirectoryDacl, IsWrittenAsTheDaclOnlyAndLeftOpenToInheritance) {
  EXPECT_EQ(kDirectoryDaclWrite, static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION));
}

TEST(DirectoryDacl, NullOrUnreadableListMakesTheWorkingDirStepReportOne) {
  DirectoryDacl dacl;
  ASSERT_TRUE(dacl.Build(FILE_ALL_ACCESS, 0));
  EXPECT_EQ(DaclReadStatus(ERROR_SUCCESS, dacl.get()), 0);
  EXPECT_EQ(DaclReadStatus(ERROR_SUCCESS, nullptr), kStatusFail);
  EXPECT_EQ(static_cast<uint32_t>(DaclReadStatus(ERROR_ACCESS_DENIED, dacl.get())), 0x80070005u);
  EXPECT_EQ(StatusAfterAccessStep(DaclReadStatus(ERROR_SUCCESS, nullptr)), 1);
  EXPECT_EQ(StatusAfterAccessStep(0), 0);
}

// The access step depends on the version the system reports, so each case
// runs a probe copy that Wine shows the version under test.
TEST(WorkingDirsByVersion, AccessStepRunsBeforeVersionSixOnly) {
  const struct {
    const wchar_t* version;
    const char* vista;
    bool grantRuns;
  } cases[] = {{L"winxp64", "0", true}, {L"win10", "1", false}};
  for (const auto& c : cases) {
    test::IsolatedRegistry hklm;
    const std::wstring name = std::wstring(L"loc_ver_") + c.version + L"_" +
                              std::to_wstring(::GetCurrentProcessId()) + L".exe";
    test::ProbeFolder probe(name);
    test::SetWineVersionFor(name, c.version);
    std::map<std::string, std::string> v;
    test::ProcessResult run = probe.Run(
        L"--hklm " + test::Quote(hklm.machineSubkey()) + L" appdata " + test::Quote(probe.dir() + L"\\none"), v);
    test::SetWineVersionFor(name, L"");
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(v["vista"], c.vista) << run.output;
    // Created, and where the access step ran it succeeded.
    EXPECT_EQ(v["appdata_status"], "0") << run.output;
    EXPECT_EQ(Attributes(probe.dir() + L"\\AppData"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // On a missing directory the step fails where it runs and is skipped elsewhere.
    if (c.grantRuns)
      EXPECT_LT(std::stoll(v["grant_missing_status"]), 0) << run.output;
    else
      EXPECT_EQ(v["grant_missing_status"], "0") << run.output;
  }
}

// Before version 6 the access list is written through the directory's own
// handle: a link in its place is refused, whatever it leads to.
TEST(WorkingDirsByVersion, AccessStepRefusesALinkInPlaceOfTheDirectory) {
  test::TempDir target;
  const std::wstring name = L"loc_grant_" + std::to_wstring(::GetCurrentProcessId()) + L".exe";
  test::ProbeFolder probe(name);
  ASSERT_TRUE(::CreateDirectoryW((probe.dir() + L"\\plain").c_str(), nullptr));
  test::DirectoryLink link(probe.dir() + L"\\AppData", target.path());
  ASSERT_TRUE(link.made());
  test::SetWineVersionFor(name, L"winxp64");
  std::map<std::string, std::string> plain, linked;
  const test::ProcessResult plainRun = probe.Run(L"grant " + test::Quote(probe.dir() + L"\\plain"), plain);
  const test::ProcessResult linkRun = probe.Run(L"grant " + test::Quote(probe.dir() + L"\\AppData"), linked);
  test::SetWineVersionFor(name, L"");
  ASSERT_TRUE(plainRun.finished && linkRun.finished) << plainRun.output << linkRun.output;
  EXPECT_EQ(plain["vista"], "0");
  EXPECT_EQ(plain["grant_status"], "0") << plainRun.output;
  EXPECT_EQ(linked["grant_status"], std::to_string(kNotAPlainDirectory)) << linkRun.output;
}

TEST(HoldPlainDirectory, HoldsPlainDirectoriesOnly) {
  test::TempDir tmp, target;
  ASSERT_TRUE(::CreateDirectoryW((tmp / L"plain").c_str(), nullptr));
  ASSERT_TRUE(test::WriteWholeFile(tmp / L"file", "x", 1));
  test::DirectoryLink link(tmp / L"link", target.path());
  ASSERT_TRUE(link.made());
  const struct {
    const wchar_t* name;
    Status status;
  } cases[] = {{L"plain", kStatusOk},
               {L"file", kNotAPlainDirectory},
               {L"link", kNotAPlainDirectory},
               {L"missing", FailureFromWin32(ERROR_FILE_NOT_FOUND)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    UniqueHandle held;
    EXPECT_EQ(HoldPlainDirectory(tmp / c.name, 0, held), c.status);
    EXPECT_EQ(held.valid(), c.status == kStatusOk);
  }
}

TEST(HoldPlainDirectory, AHeldDirectoryCannotBeRenamedOrRemoved) {
  test::TempDir tmp;
  const std::wstring dir = tmp / L"AppData";
  ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr));
  {
    UniqueHandle held;
    ASSERT_EQ(HoldPlainDirectory(dir, 0, held), kStatusOk);
    EXPECT_FALSE(::MoveFileW(dir.c_str(), (tmp / L"moved").c_str()));
    EXPECT_FALSE(::RemoveDirectoryW(dir.c_str()));
    // Files inside come and go as usual.
    EXPECT_TRUE(test::WriteWholeFile(dir + L"\\r.dat", "x", 1));
    EXPECT_TRUE(::DeleteFileW((dir + L"\\r.dat").c_str()));
  }
  EXPECT_TRUE(::MoveFileW(dir.c_str(), (tmp / L"moved").c_str()));
}

}  // namespace
}  // namespace psp
