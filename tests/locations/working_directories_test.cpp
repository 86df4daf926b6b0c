#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include "common/handles.h"
#include "locations/directory_access.h"
#include "common/nt_file.h"
#include "locations/directory_hold.h"
#include "locations/product_paths.h"
#include "tests/support/directory_link.h"
#include "tests/support/isolated_registry.h"
#include "tests/locations/probe_run.h"
#include "tests/support/test_support.h"
#include "tests/support/text.h"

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
  const std::wstring path = test::UniqueName(L"\\psp-chain-") + L"\\x";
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

// The entry at index: its type and mask, inherited by files and folders,
// for the trustee of the SID text.
void ExpectInheritableAce(PACL acl, DWORD index, BYTE type, ACCESS_MASK mask, const wchar_t* sid) {
  SCOPED_TRACE(index);
  void* ace = nullptr;
  ASSERT_TRUE(::GetAce(acl, index, &ace));
  auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);  // a denying entry has the same layout
  EXPECT_EQ(entry->Header.AceType, type);
  EXPECT_EQ(entry->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(entry->Mask, mask);
  EXPECT_EQ(SidText(&entry->SidStart), sid);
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
    ExpectInheritableAce(dacl.get(), 0, ACCESS_DENIED_ACE_TYPE, m.deny, L"S-1-1-0");
    ExpectInheritableAce(dacl.get(), 1, ACCESS_ALLOWED_ACE_TYPE, m.allow, L"S-1-5-32-545");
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
    test::ProbeFolder probe(c.version);
    std::map<std::string, std::string> v;
    test::ProcessResult run = probe.Run(
        L"--hklm " + test::Quote(hklm.machineSubkey()) + L" appdata " + test::Quote(probe.dir() + L"\\none"), v);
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
  test::ProbeFolder probe(L"winxp64");
  ASSERT_TRUE(::CreateDirectoryW((probe.dir() + L"\\plain").c_str(), nullptr));
  test::DirectoryLink link(probe.dir() + L"\\AppData", target.path());
  ASSERT_TRUE(link.made());
  std::map<std::string, std::string> plain, linked;
  const test::ProcessResult plainRun = probe.Run(L"grant " + test::Quote(probe.dir() + L"\\plain"), plain);
  const test::ProcessResult linkRun = probe.Run(L"grant " + test::Quote(probe.dir() + L"\\AppData"), linked);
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
    SCOPED_TRACE(test::Utf8(c.name));
    UniqueHandle held;
    EXPECT_EQ(HoldPlainDirectory(tmp / c.name, 0, held), c.status);
    EXPECT_EQ(held.valid(), c.status == kStatusOk);
  }
}

// A volume that refuses the reparse tag query, as FAT and exFAT do ("invalid
// parameter"): its plain directories and files are held all the same, since
// the tag is asked only of a reparse point.
int refusedTagQueries = 0;
bool RefuseTagQueryAsFat(HANDLE, uint32_t&) {
  ++refusedTagQueries;
  ::SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

TEST(HoldPlainDirectory, AVolumeThatRefusesTheTagQueryStillHoldsPlainEntries) {
  test::TempDir tmp;
  ASSERT_TRUE(::CreateDirectoryW((tmp / L"AppData").c_str(), nullptr));
  SetReparseTagQuery(RefuseTagQueryAsFat);
  refusedTagQueries = 0;
  UniqueHandle dir, file;
  EXPECT_EQ(HoldPlainDirectory(tmp / L"AppData", 0, dir), kStatusOk);
  if (dir) {
    EXPECT_EQ(HoldPlainFile(dir.get(), tmp / L"AppData", L"tvntray.ini", file), kStatusOk);
  }
  SetReparseTagQuery(DefaultReparseTagQuery());
  EXPECT_EQ(refusedTagQueries, 0);
}

// Another program has the directory open with delete access (an indexer, a
// scanner): the hold stands beside it. Renamed during the hold, the
// directory keeps getting what is made through the hold, and a directory
// put at the old name gets nothing.
TEST(HoldPlainDirectory, AHeldDirectoryCoexistsWithDeleteAccessAndKeepsWhatIsMadeInIt) {
  test::TempDir tmp;
  const std::wstring dir = tmp / L"AppData";
  ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr));
  const UniqueHandle other(::CreateFileW(dir.c_str(), DELETE | FILE_LIST_DIRECTORY,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(other);
  UniqueHandle held;
  ASSERT_EQ(HoldPlainDirectory(dir, 0, held), kStatusOk);
  ASSERT_TRUE(::MoveFileW(dir.c_str(), (tmp / L"moved").c_str()));
  ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr));
  const UniqueHandle made(OpenInDirectory(held.get(), L"r.dat", GENERIC_WRITE, 0, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, true));
  EXPECT_TRUE(made);
  EXPECT_TRUE(test::FileExists(tmp / L"moved\\r.dat"));
  EXPECT_FALSE(test::FileExists(dir + L"\\r.dat"));
  EXPECT_FALSE(OpenInDirectory(held.get(), L"sub\\r.dat", GENERIC_WRITE, 0, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, true));
}

TEST(HoldPlainFile, HoldsFilesOfOneNameOnly) {
  test::TempDir tmp;
  ASSERT_TRUE(test::WriteWholeFile(tmp / L"plain.ini", "x", 1));
  ASSERT_TRUE(test::WriteWholeFile(tmp / L"someone_elses.txt", "theirs", 6));
  ASSERT_TRUE(::CreateHardLinkW((tmp / L"linked.ini").c_str(), (tmp / L"someone_elses.txt").c_str(),
                                nullptr));
  ASSERT_TRUE(::CreateDirectoryW((tmp / L"folder.ini").c_str(), nullptr));
  UniqueHandle dir;
  ASSERT_EQ(HoldPlainDirectory(tmp.path(), 0, dir), kStatusOk);
  const struct {
    const wchar_t* name;
    bool accepted;
  } cases[] = {{L"plain.ini", true}, {L"missing.ini", true}, {L"linked.ini", false},
               {L"folder.ini", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(test::Utf8(c.name));
    UniqueHandle held;
    EXPECT_EQ(Succeeded(HoldPlainFile(dir.get(), tmp.path(), c.name, held)), c.accepted);
    EXPECT_EQ(held.valid(), c.accepted);
  }
  // A missing file is made, empty; a refused one keeps its bytes.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(test::ReadWholeFile(tmp / L"missing.ini", bytes));
  EXPECT_TRUE(bytes.empty());
  ASSERT_TRUE(test::ReadWholeFile(tmp / L"someone_elses.txt", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "theirs");
}

// While held, the file's name can be neither deleted nor renamed, so no link
// can take its place, and nobody writes the file by its name meanwhile.
TEST(HoldPlainFile, AHeldFileKeepsItsNameAndTakesNoWriteByName) {
  test::TempDir tmp;
  const std::wstring path = tmp / L"tvntray.ini";
  UniqueHandle dir, held;
  ASSERT_EQ(HoldPlainDirectory(tmp.path(), 0, dir), kStatusOk);
  ASSERT_EQ(HoldPlainFile(dir.get(), tmp.path(), L"tvntray.ini", held), kStatusOk);
  EXPECT_FALSE(::DeleteFileW(path.c_str()));
  EXPECT_FALSE(::MoveFileW(path.c_str(), (tmp / L"moved.ini").c_str()));
  EXPECT_FALSE(::WritePrivateProfileStringW(L"proc_startup_perf", L"seq_num", L"1", path.c_str()));
  EXPECT_EQ(WriteIniValueThroughHold(held.get(), "proc_startup_perf", "seq_num", "2"), kStatusOk);
  held.reset();
  ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
  EXPECT_EQ(::GetPrivateProfileIntW(L"proc_startup_perf", L"seq_num", -1, path.c_str()), 2u);
  EXPECT_TRUE(::DeleteFileW(path.c_str()));
}

std::string Utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// The key written through the held file's own handle gives the bytes that
// the platform's profile writer gives the same file.
TEST(HoldPlainFile, TheHeldFileGetsTheKeyAsTheProfileWriterWritesIt) {
  const struct {
    const char* name;
    std::string before;
    bool missing;
  } cases[] = {
      {"no file yet", "", true},
      {"with the key", "[other]\r\nkept=1\r\n[proc_startup_perf]\r\nseq_num=0\r\n", false},
      {"without the key", "[proc_startup_perf]\r\nother=x\r\n[next]\r\ny=2\r\n", false},
      {"without the section", "[other]\r\nkept=1\r\n", false},
      {"UTF-16 with a byte order mark",
       Utf16File(u"[\u00e9t\u00e9]\r\nk=\u4e2d\r\n[proc_startup_perf]\r\nseq_num=0\r\n"), false},
      {"UTF-16 with a byte order mark, without the section", Utf16File(u"[other]\r\nkept=1\r\n"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    const std::wstring byProfile = tmp / L"profile.ini", byHold = tmp / L"tvntray.ini";
    if (!c.missing) {
      ASSERT_TRUE(test::WriteWholeFile(byProfile, c.before.data(), c.before.size()));
      ASSERT_TRUE(test::WriteWholeFile(byHold, c.before.data(), c.before.size()));
    }
    ASSERT_TRUE(::WritePrivateProfileStringW(L"proc_startup_perf", L"seq_num", L"1", byProfile.c_str()));
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, byProfile.c_str());
    UniqueHandle dir, held;
    ASSERT_EQ(HoldPlainDirectory(tmp.path(), 0, dir), kStatusOk);
    ASSERT_EQ(HoldPlainFile(dir.get(), tmp.path(), L"tvntray.ini", held), kStatusOk);
    EXPECT_EQ(WriteIniValueThroughHold(held.get(), "proc_startup_perf", "seq_num", "1"), kStatusOk);
    held.reset();
    std::vector<uint8_t> expected, written;
    ASSERT_TRUE(test::ReadWholeFile(byProfile, expected));
    ASSERT_TRUE(test::ReadWholeFile(byHold, written));
    EXPECT_EQ(std::string(written.begin(), written.end()), std::string(expected.begin(), expected.end()));
  }
}

}  // namespace
}  // namespace psp
