// The fault table. Each row makes one fault and names what must hold after a
// run: the real proc_startup_perf.exe run end to end ("program" rows), or the
// report cycle run in this process through its clock seam with real files, a
// private registry and a real uploader process ("cycle" rows: only they reach
// an upload, since the shipped program's date gate lies in the past). Every
// row also demands that the run ended within its bound and left nothing
// behind: no upload copy, no product file outside the sandbox, no process
// still running from the sandbox, no handle still open.
//
// The file builds into two test programs, one per kind (PSP_FAULT_KIND), so
// that the rows that need machine-wide objects lock them and the rest do not.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "collect/service_snapshot_channel.h"
#include "collect/service_table.h"
#include "collect/snapshot_lock.h"
#include "common/handles.h"
#include "driver/zproc_startup_perf_reporter.h"
#include "identity/machine_id.h"
#include "locations/directory_hold.h"
#include "locations/zlocker_event.h"
#include "report/report_reader.h"
#include "tests/faults/leftovers.h"
#include "tests/support/cycle_seams.h"
#include "tests/support/directory_link.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/own_handle_count.h"
#include "tests/support/product_install.h"
#include "tests/support/recording_uploader.h"
#include "tests/support/stand_in_service.h"
#include "tests/support/test_support.h"
#include "tests/support/text.h"

namespace psp {
namespace {

enum class Kind { Program, Cycle };

// What the local report holds after the run.
enum class Local {
  Absent,       // no report was written (an old file stays as it was)
  Enumerated,   // a report from the program's own process enumeration
  FromService,  // a report from the service's table
  Written,      // a report (the cycle's prepared record)
  // An enumerated report, or none when the report's name was taken again
  // each time the program freed it.
  EnumeratedOrAbsent,
};

constexpr int32_t kNoCounter = -1;        // the counter cannot be read
constexpr int32_t kAnyCounter = INT32_MIN;  // the counter reads as the platform takes it
constexpr wchar_t kInstallKey[] = L"Interface\\{BC40FFCF-BD8B-423d-882A-DEE82FE3315B}";
constexpr wchar_t kLastAddress[] = L"Interface\\{9265A09B-A9C1-44ba-B65B-FEEC1FCA4C05}";

struct Scene;
using Step = void (*)(Scene&);

struct FaultRow {
  const char* name;
  Kind kind;
  Step make;                     // makes the fault
  DWORD boundMs;                 // the run ends within this
  Local local;                   // what the local report holds afterwards
  const char* prints = nullptr;  // program rows: text the run prints (nullptr: silent)
  // Cycle rows: what Run returns, whether the uploader was started, the
  // counter afterwards.
  Status status = kStatusOk;
  bool uploads = false;
  int32_t counter = kNoCounter;
  bool uploaderOutlivesWait = false;  // left running past the wait, as the cycle does
  // Cycle rows: the copy could not be deleted and stays, scheduled for
  // deletion at restart.
  bool copyAtRestart = false;
  Step check = nullptr;               // what else must hold
  // Program rows whose stand-in must catch the program's reader inside the
  // table (snapshot_service --hold-guard-ms / --keep-guard).
  bool needsCatch = false;
  // Program rows: the program of the build that runs, and its arguments.
  const wchar_t* program = L"proc_startup_perf.exe";
  const wchar_t* arguments = L"";
};

struct Scene {
  const FaultRow& row;
  std::wstring installDir;  // the sandbox
  std::wstring reportPath;  // where the local report belongs
  // Program rows.
  std::unique_ptr<test::ProductInstall> install;
  std::wstring programName;
  std::wstring wineVersion;
  std::wstring currentDir;  // where the program starts (empty: where the test runs)
  std::unique_ptr<test::StandInService> service;
  UniqueHandle oemEvent;
  std::unique_ptr<test::HeldFile> held;
  test::ProcessResult result;
  // Cycle rows.
  std::unique_ptr<test::IsolatedRegistry> registry;
  std::unique_ptr<test::TempDir> cycleDir;
  uint32_t uploaderWaitMs = 60000;
  Status status = 0;
  DWORD elapsedMs = 0;
  long handlesBefore = 0, handlesAfter = 0;
  // Bytes a row put down and expects untouched.
  std::wstring keptPath;
  std::string keptBytes;
  std::unique_ptr<test::TempDir> outside;  // a folder outside the sandbox
  std::unique_ptr<class LinkPlanter> planter;
  std::unique_ptr<test::ChildProcess> swapper;  // swaps a name with a hard link
  std::unique_ptr<test::ChildProcess> dirHolder;  // holds a folder open with delete access
  std::unique_ptr<class TagQueryAsOnFat> fatVolume;
  std::vector<std::wstring> copiesLeft;  // upload copies a copyAtRestart row left in Temp
  std::unique_ptr<test::DirectoryLink> link;  // last: goes before the folders it joins

  std::wstring operator/(const std::wstring& rel) const { return installDir + L"\\" + rel; }
};

// ---- how faults are made ---------------------------------------------------

void PutFile(Scene& s, const std::wstring& rel, const std::string& bytes) {
  ASSERT_TRUE(test::WriteWholeFile(s / rel, bytes.data(), bytes.size()));
}

// A file the run must leave exactly as it was.
void KeepFile(Scene& s, const std::wstring& rel, const std::string& bytes) {
  PutFile(s, rel, bytes);
  s.keptPath = s / rel;
  s.keptBytes = bytes;
}

// Someone else's file outside the sandbox, which the run must leave as it is.
std::wstring KeepOutsideFile(Scene& s) {
  s.outside = std::make_unique<test::TempDir>();
  s.keptPath = *s.outside / L"someone_elses.txt";
  s.keptBytes = "bytes that belong to someone else";
  EXPECT_TRUE(test::WriteWholeFile(s.keptPath, s.keptBytes.data(), s.keptBytes.size()));
  return s.keptPath;
}

// The sandbox's rel becomes a link to a folder outside the sandbox, which
// holds files of its own under the product's names (the first one kept
// byte for byte) that must stay as they are.
void LinkOutside(Scene& s, const std::wstring& rel, std::initializer_list<const wchar_t*> names) {
  s.outside = std::make_unique<test::TempDir>();
  for (const wchar_t* name : names) {
    const std::wstring path = *s.outside / name;
    const std::string bytes = "[someone_else]\r\nfile=" + std::string(name, name + wcslen(name)) + "\r\n";
    ASSERT_TRUE(test::WriteWholeFile(path, bytes.data(), bytes.size()));
    if (s.keptPath.empty()) {
      s.keptPath = path;
      s.keptBytes = bytes;
    }
  }
  s.link = std::make_unique<test::DirectoryLink>(s / rel, s.outside->path());
  ASSERT_TRUE(s.link->made());
}

// Nothing came or went in the folder the link leads to.
void ExpectOutsideUntouched(Scene& s, std::initializer_list<const wchar_t*> names) {
  std::set<std::wstring> expected;
  for (const wchar_t* name : names) expected.insert(name);
  EXPECT_EQ(test::EntriesOf(s.outside->path()), expected);
}

// A hard link at the sandbox's rel that leads to someone else's file.
void PlantHardLink(Scene& s, const std::wstring& rel) {
  const std::wstring target = KeepOutsideFile(s);
  ASSERT_TRUE(::CreateHardLinkW((s / rel).c_str(), target.c_str(), nullptr));
}

// Plants a hard link at a name again as soon as the name is free while the
// run goes on: a local user racing the program's delete, with a few threads
// so that one of them is likely to land between the program's delete and
// its create. They stop after the first success, but a call already under
// way may land once more.
class LinkPlanter {
 public:
  LinkPlanter(std::wstring link, std::wstring target)
      : link_(std::move(link)), target_(std::move(target)) {
    for (auto& thread : threads_) thread.reset(::CreateThread(nullptr, 0, Plant, this, 0, nullptr));
  }
  ~LinkPlanter() {
    done_ = 1;
    for (auto& thread : threads_) ::WaitForSingleObject(thread.get(), 30000);
  }

 private:
  static DWORD WINAPI Plant(void* p) {
    auto* self = static_cast<LinkPlanter*>(p);
    while (!self->done_) {
      if (::CreateHardLinkW(self->link_.c_str(), self->target_.c_str(), nullptr)) self->done_ = 1;
    }
    return 0;
  }
  std::wstring link_, target_;
  volatile LONG done_ = 0;
  UniqueHandle threads_[4];
};

// Every tag query of the cycle is refused as FAT and exFAT volumes refuse
// it, with "invalid parameter", while the object lives.
class TagQueryAsOnFat {
 public:
  TagQueryAsOnFat() {
    SetReparseTagQuery([](HANDLE, uint32_t&) {
      ::SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    });
  }
  ~TagQueryAsOnFat() { SetReparseTagQuery(DefaultReparseTagQuery()); }
  TagQueryAsOnFat(const TagQueryAsOnFat&) = delete;
  TagQueryAsOnFat& operator=(const TagQueryAsOnFat&) = delete;
};

void PutDir(Scene& s, const std::wstring& rel) {
  ASSERT_TRUE(::CreateDirectoryW((s / rel).c_str(), nullptr));
}

void RemoveDir(Scene& s, const std::wstring& rel) {
  ASSERT_TRUE(::RemoveDirectoryW((s / rel).c_str()));
}

// The value gets the first `size` of the bytes (all of them unless told).
void SetInstallPath(Scene& s, DWORD type, const std::string& bytes, size_t size = SIZE_MAX) {
  ASSERT_TRUE(s.install->SetInstallPathValue(type, bytes.data(),
                                             static_cast<DWORD>(std::min(size, bytes.size()))));
}

std::string Bytes(const std::wstring& text, bool terminated = true) {
  std::string bytes(reinterpret_cast<const char*>(text.c_str()),
                    (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
  return bytes;
}

// A path that a wrongly accepted value would make the program use.
std::wstring Elsewhere(const Scene& s) { return s / L"elsewhere"; }

// A path of exactly `chars` characters below the sandbox.
std::wstring PathOfLength(const Scene& s, size_t chars) {
  std::wstring path = Elsewhere(s) + L"\\";
  path.append(chars > path.size() ? chars - path.size() : 0, L'e');
  return path.substr(0, chars);
}

void PublishTable(Scene& s, const std::wstring& switches) {
  s.wineVersion = L"win10";  // the program takes the service path from 6.2 on
  s.service = std::make_unique<test::StandInService>(switches);
  ASSERT_TRUE(s.service->published());
}

void AddOemLibrary(Scene& s, const std::string& ini) {
  ASSERT_TRUE(::CopyFileW((test::BinDir() + L"\\oem\\full\\munpublic.dll").c_str(),
                          (s / L"munpublic.dll").c_str(), FALSE));
  PutFile(s, L"munpublic.ini", ini);
}

// Takes the OEM event as another holder would, and never gives it back.
void AbandonOemLock(Scene& s) {
  s.oemEvent.reset(::CreateEventW(nullptr, FALSE, TRUE, kOemLockEventName));
  ASSERT_TRUE(s.oemEvent);
  ASSERT_EQ(::WaitForSingleObject(s.oemEvent.get(), 10000), WAIT_OBJECT_0);
}

std::string Junk(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string RegistryBytes(Scene& s, const wchar_t* key, DWORD& type) {
  std::string bytes;
  type = REG_NONE;
  if (!s.registry->GetClassesValue(key, nullptr, type, bytes)) return "missing";
  return bytes;
}

void SetClassesValue(Scene& s, const wchar_t* key, DWORD type, const std::string& bytes) {
  ASSERT_TRUE(s.registry->SetClassesValue(key, nullptr, type, bytes.data(),
                                          static_cast<DWORD>(bytes.size())));
}

// ---- what must hold besides the common checks ------------------------------

void ExpectNoEntry(const std::wstring& path) {
  EXPECT_FALSE(test::FileExists(path)) << "created: " << test::Utf8(path);
}

void ExpectNothingElsewhere(Scene& s) { ExpectNoEntry(Elsewhere(s)); }

// The uploader was handed a copy named with a well-formed identifier.
void ExpectWellFormedIdentifier(Scene& s) {
  test::UploaderRecord record;
  ASSERT_TRUE(test::ReadUploaderRecord(s.installDir, record));
  ASSERT_GE(record.args.size(), 3u);
  const std::wstring prefix = s / L"Temp\\proc_startup_perf_";
  const std::wstring& copy = record.args[2];
  ASSERT_EQ(copy.rfind(prefix, 0), 0u);
  ASSERT_EQ(copy.size(), prefix.size() + 40 + 6);  // identifier, "_0.dat"
  const std::wstring id = copy.substr(prefix.size(), 40);
  EXPECT_EQ(copy.substr(prefix.size() + 40), L"_0.dat");
  EXPECT_TRUE(std::all_of(id.begin(), id.end(),
                          [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); }));
  EXPECT_EQ(id.substr(32, 7), L"0002001");
}

// The install key was replaced by a fresh one of 32 bytes.
void ExpectFreshInstallKey(Scene& s) {
  ExpectWellFormedIdentifier(s);
  DWORD type = 0;
  const std::string key = RegistryBytes(s, kInstallKey, type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(key.size(), 32u);
  EXPECT_NE(key, std::string(32, '\0'));
}

// A remembered address that could not be used was replaced when an adapter
// went into the identifier, and left alone otherwise.
void ExpectUsableAddress(Scene& s) {
  ExpectWellFormedIdentifier(s);
  test::UploaderRecord record;
  ASSERT_TRUE(test::ReadUploaderRecord(s.installDir, record));
  const bool adapterUsed = record.args[2][(s / L"Temp\\proc_startup_perf_").size() + 39] == L'1';
  DWORD type = 0;
  const std::string address = RegistryBytes(s, kLastAddress, type);
  if (adapterUsed) {
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(address.size(), 8u);
  }
}

// Where snapshot_service --hold-guard-ms counts the readers it caught inside.
constexpr size_t kCatchCountOffset = 16;

// The service's table as the test sees it after the run.
struct TableWords {
  bool read = false;
  LONG readerCount = 0;
  uint32_t catches = 0;  // the stand-in's count of readers caught inside
};

TableWords ReadTableWords() {
  TableWords words;
  UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_READ, FALSE, kServiceMappingName));
  if (!mapping) return words;
  UniqueMappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return words;
  const auto* base = static_cast<const uint8_t*>(view.get());
  const uint8_t* table = base + service_table::LoadSharedLE32(base + service_table::kTableOffsetOffset);
  words.readerCount =
      static_cast<LONG>(service_table::LoadSharedLE32(table + service_table::kReaderCountOffset));
  words.catches = service_table::LoadSharedLE32(table + kCatchCountOffset);
  words.read = true;
  return words;
}

// The run gave its place in the reader count back.
void ExpectNoReaderLeft(Scene&) {
  const TableWords words = ReadTableWords();
  ASSERT_TRUE(words.read);
  EXPECT_EQ(words.readerCount, 0) << "a reader is still counted in the service's table";
}

// ---- the table ---------------------------------------------------------------

const FaultRow kRows[] = {
    // The local report and its directories.
    {.name = "LocalReportHeldOpenByAnotherProcess", .kind = Kind::Program,
     .make = [](Scene& s) {
       PutDir(s, L"AppData");
       KeepFile(s, L"AppData\\proc_startup_perf.dat", "an old report, held");
       s.held = std::make_unique<test::HeldFile>(s.reportPath, 20000);
       ASSERT_TRUE(s.held->held());
     },
     .boundMs = 30000, .local = Local::Absent},
    // A scanner or an indexer reads the old report, sharing its deletion:
    // the new report is written, and the old one leaves no trace once the
    // reader lets go.
    {.name = "OldLocalReportHeldWithDeleteSharingByAnotherProcess", .kind = Kind::Program,
     .make = [](Scene& s) {
       PutDir(s, L"AppData");
       PutFile(s, L"AppData\\proc_startup_perf.dat", "an old report, read by a scanner");
       s.held = std::make_unique<test::HeldFile>(s.reportPath, 20000, true);
       ASSERT_TRUE(s.held->held());
     },
     .boundMs = 30000, .local = Local::Enumerated,
     .check = [](Scene& s) {
       EXPECT_EQ(test::EntriesOf(s / L"AppData"), std::set<std::wstring>{L"proc_startup_perf.dat"});
     }},
    // The old report is read-only: it goes all the same, and the new one
    // takes its name.
    {.name = "ReadOnlyFileAtTheLocalReportsName", .kind = Kind::Program,
     .make = [](Scene& s) {
       PutDir(s, L"AppData");
       PutFile(s, L"AppData\\proc_startup_perf.dat", "an old report, read-only");
       ASSERT_TRUE(::SetFileAttributesW(s.reportPath.c_str(), FILE_ATTRIBUTE_READONLY));
     },
     .boundMs = 30000, .local = Local::Enumerated,
     .check = [](Scene& s) {
       EXPECT_EQ(test::EntriesOf(s / L"AppData"), std::set<std::wstring>{L"proc_startup_perf.dat"});
     }},
    // Runs killed between renaming the old report aside and deleting it left
    // aside names (one read-only, one a hard link to someone else's file):
    // they go, the linked file keeps its bytes, and every other name stays.
    {.name = "AsideNamesLeftByKilledRuns", .kind = Kind::Program,
     .make = [](Scene& s) {
       PutDir(s, L"AppData");
       PutFile(s, L"AppData\\proc_startup_perf.dat.1f4-2a3b-1.old", "an old report");
       PutFile(s, L"AppData\\proc_startup_perf.dat.2c-ffff0000-7.old", "an old report, read-only");
       ASSERT_TRUE(::SetFileAttributesW((s / L"AppData\\proc_startup_perf.dat.2c-ffff0000-7.old").c_str(),
                                        FILE_ATTRIBUTE_READONLY));
       PlantHardLink(s, L"AppData\\proc_startup_perf.dat.3-4-5.old");
       PutDir(s, L"AppData\\proc_startup_perf.dat.6-7-8.old");
       PutFile(s, L"AppData\\proc_startup_perf.dat.old", "not an aside name");
       PutFile(s, L"AppData\\notes.1-2-3.old", "not the report's");
     },
     .boundMs = 30000, .local = Local::Enumerated,
     .check = [](Scene& s) {
       EXPECT_EQ(test::EntriesOf(s / L"AppData"),
                 (std::set<std::wstring>{L"proc_startup_perf.dat", L"proc_startup_perf.dat.6-7-8.old",
                                         L"proc_startup_perf.dat.old", L"notes.1-2-3.old"}));
     }},
    {.name = "HardLinkAtTheLocalReportsName", .kind = Kind::Program,
     .make = [](Scene& s) {
       PutDir(s, L"AppData");
       PlantHardLink(s, L"AppData\\proc_startup_perf.dat");
       s.planter = std::make_unique<LinkPlanter>(s.reportPath, s.keptPath);
     },
     .boundMs = 30000, .local = Local::EnumeratedOrAbsent},
    {.name = "AppDataIsALinkToAnotherFolder", .kind = Kind::Program,
     .make = [](Scene& s) { LinkOutside(s, L"AppData", {L"proc_startup_perf.dat", L"proc_merge.xml"}); },
     .boundMs = 30000, .local = Local::Absent,
     .check = [](Scene& s) { ExpectOutsideUntouched(s, {L"proc_startup_perf.dat", L"proc_merge.xml"}); }},
    {.name = "AppDataIsAPlainFile", .kind = Kind::Program,
     .make = [](Scene& s) { KeepFile(s, L"AppData", "not a folder"); },
     .boundMs = 30000, .local = Local::Absent},
    // An indexer or a scanner has AppData open with delete access.
    {.name = "AppDataHeldWithDeleteAccessByAnotherProcess", .kind = Kind::Program,
     .make = [](Scene& s) {
       PutDir(s, L"AppData");
       PutFile(s, L"AppData\\proc_merge.xml", "<stale/>");
       const std::wstring event = test::UniqueName(L"psp_directory_held-");
       const UniqueHandle opened(::CreateEventW(nullptr, TRUE, FALSE, event.c_str()));
       ASSERT_TRUE(opened);
       s.dirHolder = std::make_unique<test::ChildProcess>(
           test::Quote(test::BinDir() + L"\\hold_directory.exe") + L" " +
           test::Quote(s / L"AppData") + L" 60000 " + event);
       ASSERT_TRUE(s.dirHolder->started());
       ASSERT_EQ(::WaitForSingleObject(opened.get(), 20000), WAIT_OBJECT_0)
           << "holder ended with " << s.dirHolder->Wait(0);
     },
     .boundMs = 30000, .local = Local::Enumerated,
     .check = [](Scene& s) { ExpectNoEntry(s / L"AppData\\proc_merge.xml"); }},
    {.name = "InstallDirectoryMissing", .kind = Kind::Program,
     .make = [](Scene& s) {
       SetInstallPath(s, REG_SZ, Bytes(s / L"gone\\deeper"));
       s.reportPath = s / L"gone\\deeper\\AppData\\proc_startup_perf.dat";
     },
     .boundMs = 30000, .local = Local::Enumerated},
    {.name = "InstallDirectoryUnwritable", .kind = Kind::Program,
     .make = [](Scene& s) {
       // Nothing can be made below a plain file.
       KeepFile(s, L"product.bin", "a file where the install directory should be");
       SetInstallPath(s, REG_SZ, Bytes(s / L"product.bin"));
       s.reportPath = s / L"product.bin\\AppData\\proc_startup_perf.dat";
     },
     .boundMs = 30000, .local = Local::Absent},

    // "Install Path" of a wrong type or length: the program's own directory.
    {.name = "InstallPathDword", .kind = Kind::Program,
     .make = [](Scene& s) { SetInstallPath(s, REG_DWORD, std::string("\x01\x00\x00\x00", 4)); },
     .boundMs = 30000, .local = Local::Enumerated},
    {.name = "InstallPathQword", .kind = Kind::Program,
     .make = [](Scene& s) { SetInstallPath(s, REG_QWORD, std::string(8, '\x7f')); },
     .boundMs = 30000, .local = Local::Enumerated},
    {.name = "InstallPathBinary", .kind = Kind::Program,
     .make = [](Scene& s) { SetInstallPath(s, REG_BINARY, Bytes(Elsewhere(s))); },
     .boundMs = 30000, .local = Local::Enumerated, .check = ExpectNothingElsewhere},
    {.name = "InstallPathMultiString", .kind = Kind::Program,
     .make = [](Scene& s) { SetInstallPath(s, REG_MULTI_SZ, Bytes(Elsewhere(s)) + std::string(2, '\0')); },
     .boundMs = 30000, .local = Local::Enumerated, .check = ExpectNothingElsewhere},
    {.name = "InstallPathNone", .kind = Kind::Program,
     .make = [](Scene& s) { SetInstallPath(s, REG_NONE, Bytes(Elsewhere(s))); },
     .boundMs = 30000, .local = Local::Enumerated, .check = ExpectNothingElsewhere},
    {.name = "InstallPathWithoutTerminator", .kind = Kind::Program,
     .make = [](Scene& s) {
       // The platform adds a forgotten terminator when one follows in memory.
       const std::string bytes = Bytes(Elsewhere(s) + L"XY", false);
       SetInstallPath(s, REG_SZ, bytes, bytes.size() - 4);
     },
     .boundMs = 30000, .local = Local::Enumerated, .check = ExpectNothingElsewhere},
    {.name = "InstallPathOddByteCount", .kind = Kind::Program,
     .make = [](Scene& s) { SetInstallPath(s, REG_EXPAND_SZ, Bytes(Elsewhere(s)) + "x"); },
     .boundMs = 30000, .local = Local::Enumerated, .check = ExpectNothingElsewhere},
    {.name = "InstallPathOf260Characters", .kind = Kind::Program,
     .make = [](Scene& s) { SetInstallPath(s, REG_SZ, Bytes(PathOfLength(s, 260))); },
     .boundMs = 30000, .local = Local::Enumerated, .check = ExpectNothingElsewhere},
    {.name = "InstallPathOf16000Characters", .kind = Kind::Program,
     .make = [](Scene& s) { SetInstallPath(s, REG_SZ, Bytes(PathOfLength(s, 16000))); },
     .boundMs = 30000, .local = Local::Enumerated, .check = ExpectNothingElsewhere},
    {.name = "InstallPathOf259CharactersLeavesNoRoomForAppData", .kind = Kind::Program,
     .make = [](Scene& s) { SetInstallPath(s, REG_SZ, Bytes(PathOfLength(s, 259))); },
     .boundMs = 30000, .local = Local::Absent, .check = ExpectNothingElsewhere},
    {.name = "InstallPathEmpty", .kind = Kind::Program,
     .make = [](Scene& s) { SetInstallPath(s, REG_SZ, std::string()); },
     .boundMs = 30000, .local = Local::Absent},
    {.name = "InstallPathRelative", .kind = Kind::Program,
     .make = [](Scene& s) {
       SetInstallPath(s, REG_SZ, Bytes(L"x\\y"));
       s.outside = std::make_unique<test::TempDir>();
       s.currentDir = s.outside->path();
     },
     .boundMs = 30000, .local = Local::Absent,
     .check = [](Scene& s) { EXPECT_EQ(test::EntriesOf(s.currentDir), std::set<std::wstring>{}); }},
    {.name = "InstallPathOnlyATerminator", .kind = Kind::Program,
     .make = [](Scene& s) { SetInstallPath(s, REG_SZ, std::string(2, '\0')); },
     .boundMs = 30000, .local = Local::Absent},

    // The service's table: a sound one, then every fault; a bad table costs
    // the service path and nothing else.
    {.name = "ServiceTableSound", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L""); },
     .boundMs = 30000, .local = Local::FromService},
    {.name = "ServiceTableBadMagic", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--bad-magic"); },
     .boundMs = 30000, .local = Local::Enumerated, .prints = "file magic is not equal"},
    {.name = "ServiceTableBadVersion", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--bad-version"); },
     .boundMs = 30000, .local = Local::Enumerated, .prints = "file version error"},
    {.name = "ServiceTableOf2001Entries", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--synthetic 2001"); },
     .boundMs = 30000, .local = Local::Enumerated, .prints = "too many processes"},
    {.name = "ServiceTableOffsetPastTheEnd", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--offset-past-end"); },
     .boundMs = 30000, .local = Local::Enumerated},
    {.name = "ServiceTableClaimsMoreThanItHolds", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--synthetic 1500 --small"); },
     .boundMs = 30000, .local = Local::Enumerated},
    {.name = "ServiceTableUnterminatedStrings", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--unterminated"); },
     .boundMs = 30000, .local = Local::FromService},
    {.name = "ServiceWriterNeverLetsGo", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--hold-writer"); },
     .boundMs = 30000, .local = Local::Enumerated},
    {.name = "ServiceWriterWaitsForever", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--waiting-writer"); },
     .boundMs = 30000, .local = Local::Enumerated},
    {.name = "ServiceGuardHeldLongerThanAnAcquireWaits", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--synthetic 2000 --hold-guard-ms 3000"); },
     .boundMs = 30000, .local = Local::FromService, .check = ExpectNoReaderLeft,
     .needsCatch = true},
    // A service that stopped or hangs holding the guard: the run waits the
    // release's bound, keeps the records it copied and ends; its place in
    // the count stays, as only the guard's holder may change it.
    {.name = "ServiceGuardNeverGivenBack", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--synthetic 2000 --keep-guard"); },
     .boundMs = 30000, .local = Local::FromService,
     .check = [](Scene& s) {
       const TableWords words = ReadTableWords();
       EXPECT_EQ(words.readerCount, 1);
       EXPECT_GE(s.result.elapsedMs + 100, SnapshotLock::kReleaseLimitMs);
       // The whole copy made before the release gave up is in the report:
       // every entry but the two that carry ids 0 and 4.
       report::Report report;
       ASSERT_TRUE(test::ReadReport(s.reportPath, report));
       EXPECT_EQ(report.records.size(), 1998u);
     },
     .needsCatch = true},
    {.name = "MemoryRunsOutWhileTheTableIsCopied", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--synthetic 5"); },
     .boundMs = 30000, .local = Local::Absent,
     .prints = "allocation refused inside the reader lock", .check = ExpectNoReaderLeft,
     .program = L"alloc_fault_program.exe", .arguments = L"5"},
    {.name = "ServiceTableReadOnly", .kind = Kind::Program,
     .make = [](Scene& s) { PublishTable(s, L"--read-only"); },
     .boundMs = 30000, .local = Local::Enumerated},

    // The OEM library and its lock.
    {.name = "OemLockAbandonedByAnotherProcess", .kind = Kind::Program,
     .make = [](Scene& s) {
       AddOemLibrary(s, "[int]\n13=-1\n");
       AbandonOemLock(s);
     },
     .boundMs = 45000, .local = Local::Enumerated,
     .check = [](Scene& s) {
       // The program never held the event, so it must not have signalled it.
       EXPECT_EQ(::WaitForSingleObject(s.oemEvent.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
       EXPECT_GE(s.result.elapsedMs, kOemLockWaitMs);
     }},
    {.name = "OemLibraryReturnsGarbageLengths", .kind = Kind::Program,
     .make = [](Scene& s) {
       // The brand applies, but every string answer reports an absurd length;
       // with no usable key name the program's own directory serves.
       AddOemLibrary(s,
                     "[int]\n13=0\n[str]\n12=x\n12.repeat=4294967295\n"
                     "14=yy\n14.repeat=2147483647\n15=z\n15.repeat=100000\n");
     },
     .boundMs = 30000, .local = Local::Enumerated},

    // The upload side, through the cycle.
    {.name = "TempMissingOnAnUpload", .kind = Kind::Cycle,
     .make = [](Scene& s) { RemoveDir(s, L"Temp"); },
     .boundMs = 20000, .local = Local::Written, .status = kStatusFail, .uploads = false,
     .counter = kNoCounter, .check = [](Scene& s) { ExpectNoEntry(s / L"Temp"); }},
    {.name = "TempIsAPlainFile", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       RemoveDir(s, L"Temp");
       KeepFile(s, L"Temp", "not a folder");
     },
     .boundMs = 20000, .local = Local::Written, .status = kStatusFail, .uploads = false,
     .counter = kNoCounter},
    {.name = "HardLinkAtTheUploadCopysName", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       std::wstring id;
       MachineId::Instance().Get(id);
       PlantHardLink(s, L"Temp\\proc_startup_perf_" + id + L"_0.dat");
     },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .check = [](Scene& s) {
       std::vector<uint8_t> local, received;
       ASSERT_TRUE(test::ReadWholeFile(s.reportPath, local));
       ASSERT_TRUE(test::ReadWholeFile(test::ReceivedReportPath(s.installDir), received));
       EXPECT_EQ(received, local);
     }},
    // Another user sets the held copy read-only and links it elsewhere
    // while the uploader reads it: the copy's name still goes from Temp.
    {.name = "UploadCopyMadeReadOnlyAndLinkedWhileTheUploaderRuns", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       s.outside = std::make_unique<test::TempDir>();
       test::SetUploaderTamper(s.installDir, *s.outside / L"someone_elses_link.dat");
     },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .check = [](Scene& s) {
       const std::wstring link = *s.outside / L"someone_elses_link.dat";
       EXPECT_TRUE(test::FileExists(link)) << "the uploader did not tamper with the copy";
       ::SetFileAttributesW(link.c_str(), FILE_ATTRIBUTE_NORMAL);
       ::DeleteFileW(link.c_str());
     }},
    // A scanner that shares no deletion holds the copy when the uploader is
    // done: the copy goes at the next restart.
    {.name = "UploadCopyHeldByAScannerThatSharesNoDeletion", .kind = Kind::Cycle,
     .make = [](Scene& s) { test::SetUploaderScanner(s.installDir); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .copyAtRestart = true},
    // Every tag query refused, as on FAT and exFAT: the plain working
    // directories and files are held all the same.
    {.name = "TagQueryRefusedAsOnFatVolumes", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       PutFile(s, L"Cfg\\tvntray.ini", "[proc_startup_perf]\r\nseq_num=0\r\n");
       s.fatVolume = std::make_unique<TagQueryAsOnFat>();
     },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1},
    {.name = "TempIsALinkToAnotherFolder", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       RemoveDir(s, L"Temp");
       LinkOutside(s, L"Temp", {L"kept.dat"});
     },
     .boundMs = 20000, .local = Local::Written, .status = kStatusFail, .uploads = false,
     .counter = kNoCounter, .check = [](Scene& s) { ExpectOutsideUntouched(s, {L"kept.dat"}); }},
    {.name = "CfgIsALinkToAnotherFolder", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       RemoveDir(s, L"Cfg");
       LinkOutside(s, L"Cfg", {L"tvntray.ini"});
     },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = kNoCounter,
     .check = [](Scene& s) { ExpectOutsideUntouched(s, {L"tvntray.ini"}); }},
    {.name = "InstallPathEmptyOnAnUpload", .kind = Kind::Cycle,
     .make = [](Scene& s) { ASSERT_TRUE(s.registry->SetInstallPath(L"")); },
     .boundMs = 20000, .local = Local::Absent, .status = kStatusFail, .uploads = false,
     .counter = kNoCounter,
     .check = [](Scene& s) {
       // Without a Temp directory no identifier was made, so none was stored.
       DWORD type = 0;
       EXPECT_EQ(RegistryBytes(s, kInstallKey, type), "missing");
       EXPECT_EQ(RegistryBytes(s, kLastAddress, type), "missing");
     }},
    {.name = "CfgMissingOnAnUpload", .kind = Kind::Cycle,
     .make = [](Scene& s) { RemoveDir(s, L"Cfg"); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = kNoCounter,
     .check = [](Scene& s) { ExpectNoEntry(s / L"Cfg"); }},
    {.name = "CfgIsAPlainFile", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       RemoveDir(s, L"Cfg");
       KeepFile(s, L"Cfg", "not a folder");
     },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = kNoCounter},
    {.name = "UploaderHangs", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       test::SetUploaderLinger(s.installDir, 20000);
       s.uploaderWaitMs = 1000;
     },
     .boundMs = 8000, .local = Local::Written, .uploads = true, .counter = 1,
     .uploaderOutlivesWait = true},
    {.name = "UploaderCrashes", .kind = Kind::Cycle,
     .make = [](Scene& s) { test::SetUploaderCrash(s.installDir); },
     .boundMs = 30000, .local = Local::Written, .uploads = true, .counter = 1},
    {.name = "UploaderIsNotAProgram", .kind = Kind::Cycle,
     .make = [](Scene& s) { PutFile(s, L"vuvoruze.exe", Junk(5000)); },
     .boundMs = 20000, .local = Local::Written, .uploads = false, .counter = 1},

    // Settings files with junk.
    {.name = "MsgIniBinaryJunk", .kind = Kind::Cycle,
     .make = [](Scene& s) { PutFile(s, L"AppData\\msg.ini", Junk(70000)); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1},
    {.name = "MsgIniOneHugeLine", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       PutFile(s, L"AppData\\msg.ini", "[proc_startup_perf]\r\ndisable=" + std::string(4 << 20, '7'));
     },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1},
    {.name = "MsgIniDisableWithTrailingJunk", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       PutFile(s, L"AppData\\msg.ini", "[proc_startup_perf]\r\ndisable=1\x01\xff junk\r\n");
     },
     .boundMs = 20000, .local = Local::Written, .uploads = false, .counter = kNoCounter},
    {.name = "MsgIniDisableNotANumber", .kind = Kind::Cycle,
     .make = [](Scene& s) { PutFile(s, L"AppData\\msg.ini", "[proc_startup_perf]\r\ndisable=yes\r\n"); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1},
    {.name = "MsgIniIsAFolder", .kind = Kind::Cycle,
     .make = [](Scene& s) { PutDir(s, L"AppData\\msg.ini"); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1},
    {.name = "TvntrayIniBinaryJunk", .kind = Kind::Cycle,
     .make = [](Scene& s) { PutFile(s, L"Cfg\\tvntray.ini", Junk(70000)); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1},
    {.name = "TvntraySeqNumNotANumber", .kind = Kind::Cycle,
     .make = [](Scene& s) { PutFile(s, L"Cfg\\tvntray.ini", "[proc_startup_perf]\r\nseq_num=two\r\n"); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1},
    {.name = "TvntraySeqNumMostNegative", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       PutFile(s, L"Cfg\\tvntray.ini", "[proc_startup_perf]\r\nseq_num=-2147483648\r\n");
     },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1},
    {.name = "TvntraySeqNumBeyondTheRange", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       KeepFile(s, L"Cfg\\tvntray.ini", "[proc_startup_perf]\r\nseq_num=99999999999999999999\r\n");
     },
     .boundMs = 20000, .local = Local::Written, .uploads = false, .counter = kAnyCounter},
    {.name = "TvntrayIniIsAFolder", .kind = Kind::Cycle,
     .make = [](Scene& s) { PutDir(s, L"Cfg\\tvntray.ini"); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = kNoCounter},
    // Someone else's file keeps its bytes; the counter stays unwritten.
    {.name = "HardLinkAtTheCountersName", .kind = Kind::Cycle,
     .make = [](Scene& s) { PlantHardLink(s, L"Cfg\\tvntray.ini"); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = kNoCounter},

    // The counter's name swapped in a loop between a plain file and a hard
    // link to someone else's file: whatever the run meets, that file keeps
    // its bytes.
    {.name = "CounterFileSwappedWithAHardLinkInALoop", .kind = Kind::Cycle,
     .make = [](Scene& s) {
       const std::wstring target = KeepOutsideFile(s);
       s.swapper = std::make_unique<test::ChildProcess>(
           test::Quote(test::BinDir() + L"\\swap_link.exe") + L" " +
           test::Quote(s / L"Cfg\\tvntray.ini") + L" " + test::Quote(target) + L" 60000");
       ASSERT_TRUE(s.swapper->started());
     },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = kAnyCounter},

    // The machine identifier's registry values of wrong types and sizes.
    {.name = "InstallKeyString", .kind = Kind::Cycle,
     .make = [](Scene& s) { SetClassesValue(s, kInstallKey, REG_SZ, Bytes(L"0123456789abcdef")); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .check = ExpectFreshInstallKey},
    {.name = "InstallKeyDword", .kind = Kind::Cycle,
     .make = [](Scene& s) { SetClassesValue(s, kInstallKey, REG_DWORD, std::string(4, '\x11')); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .check = ExpectFreshInstallKey},
    {.name = "InstallKeyOf33Bytes", .kind = Kind::Cycle,
     .make = [](Scene& s) { SetClassesValue(s, kInstallKey, REG_BINARY, std::string(33, '\x22')); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .check = ExpectFreshInstallKey},
    {.name = "InstallKeyOf16Bytes", .kind = Kind::Cycle,
     .make = [](Scene& s) { SetClassesValue(s, kInstallKey, REG_BINARY, std::string(16, '\x33')); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .check = ExpectFreshInstallKey},
    {.name = "InstallKeyEmpty", .kind = Kind::Cycle,
     .make = [](Scene& s) { SetClassesValue(s, kInstallKey, REG_BINARY, std::string()); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .check = ExpectFreshInstallKey},
    {.name = "LastAddressString", .kind = Kind::Cycle,
     .make = [](Scene& s) { SetClassesValue(s, kLastAddress, REG_SZ, Bytes(L"00:11:22")); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .check = ExpectUsableAddress},
    {.name = "LastAddressOf9Bytes", .kind = Kind::Cycle,
     .make = [](Scene& s) { SetClassesValue(s, kLastAddress, REG_BINARY, std::string(9, '\x44')); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .check = ExpectUsableAddress},
    {.name = "LastAddressOf3Bytes", .kind = Kind::Cycle,
     .make = [](Scene& s) { SetClassesValue(s, kLastAddress, REG_BINARY, std::string(3, '\x55')); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .check = ExpectUsableAddress},
    {.name = "LastAddressEmpty", .kind = Kind::Cycle,
     .make = [](Scene& s) { SetClassesValue(s, kLastAddress, REG_BINARY, std::string()); },
     .boundMs = 20000, .local = Local::Written, .uploads = true, .counter = 1,
     .check = ExpectUsableAddress},
};

// ---- running a row -----------------------------------------------------------

int64_t BeforeTheDateGate() { return test::LocalTime(2011, 9, 4); }

void RunProgram(Scene& s) {
  const test::ProgramCopy program(s.row.program, s.installDir, s.wineVersion, s.programName);
  ASSERT_TRUE(program.ready());
  s.result = program.Run(s.row.arguments, s.row.boundMs + 30000, s.currentDir);
}

void RunCycle(Scene& s) {
  test::TheSetClock() = {BeforeTheDateGate(), test::SeedForDraw(0), 0};  // a sampled run
  auto reporter = test::ReporterWithOneRecord(test::SetClockCycle(s.uploaderWaitMs));
  s.handlesBefore = test::OwnHandleCount();
  const DWORD start = ::GetTickCount();
  s.status = reporter->Run();
  s.elapsedMs = ::GetTickCount() - start;
  s.handlesAfter = test::OwnHandleCount();
}

void ExpectLocalReport(const Scene& s, const std::vector<std::wstring>& pendingBefore) {
  const std::vector<std::wstring> pending = test::PendingDeletions();
  const bool scheduled = std::find(pending.begin(), pending.end(), s.reportPath) != pending.end();
  // Nothing outside the temporary folder, where every sandbox lies, went on
  // the restart list (runs in parallel add their own sandboxes' reports).
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  for (const std::wstring& path : pending) {
    if (path.rfind(temp, 0) != 0 &&
        std::find(pendingBefore.begin(), pendingBefore.end(), path) == pendingBefore.end())
      ADD_FAILURE() << "scheduled for deletion: " << test::Utf8(path);
  }
  report::Report report;
  const bool written = test::ReadReport(s.reportPath, report);
  Local local = s.row.local;
  if (local == Local::EnumeratedOrAbsent) local = written ? Local::Enumerated : Local::Absent;
  if (local == Local::Absent) {
    EXPECT_FALSE(written) << "a report was written";
    EXPECT_FALSE(scheduled) << "deletion at restart asked for a report never written";
    return;
  }
  ASSERT_TRUE(written) << "no local report";
  EXPECT_TRUE(test::OpenableExclusively(s.reportPath)) << "the report is still held open";
  if (s.row.kind == Kind::Program) {
    EXPECT_TRUE(scheduled) << "the local report is not scheduled for deletion at restart";
  }
  switch (local) {
    case Local::Enumerated: {
      ASSERT_FALSE(report.records.empty());
      bool sawProgram = false;
      for (const auto& r : report.records) {
        EXPECT_EQ(r.serviceStartTime, 0u);
        EXPECT_EQ(r.serviceExtra, 0u);
        const std::wstring image(r.imagePath.begin(), r.imagePath.end());
        if (image.find(s.programName) != std::wstring::npos) sawProgram = true;
      }
      EXPECT_TRUE(sawProgram) << "the program's own process is missing";
      break;
    }
    case Local::FromService:
      ASSERT_FALSE(report.records.empty());
      for (const auto& r : report.records) {
        EXPECT_NE(r.serviceStartTime, 0u) << test::Utf8(r.imagePath);
        EXPECT_LE(r.imagePath.size(), 260u);
        EXPECT_LE(r.commandLine.size(), 521u);
      }
      break;
    case Local::Written:
      ASSERT_EQ(report.records.size(), 1u);
      EXPECT_EQ(report.records[0].processId, 4242u);
      break;
    case Local::Absent:
    case Local::EnumeratedOrAbsent:
      break;
  }
}

int32_t Counter(const Scene& s) {
  return static_cast<int32_t>(::GetPrivateProfileIntW(L"proc_startup_perf", L"seq_num", -1,
                                                      (s / L"Cfg\\tvntray.ini").c_str()));
}

void ExpectNoUploadCopy(Scene& s) {
  for (const std::wstring& name : test::EntriesOf(s / L"Temp")) {
    if (name.rfind(L"proc_startup_perf", 0) != 0) continue;
    if (s.row.copyAtRestart) {
      s.copiesLeft.push_back(s / (L"Temp\\" + name));
    } else {
      ADD_FAILURE() << "upload copy left: " << test::Utf8(name);
    }
  }
  if (s.row.copyAtRestart) {
    EXPECT_EQ(s.copiesLeft.size(), 1u) << "no copy held by the scanner";
  }
}

// What a copyAtRestart row left: on the restart list (read once the real
// registry is in view), then removed by the test.
void ExpectCopiesGoAtRestart(const Scene& s) {
  const std::vector<std::wstring> pending = test::PendingDeletions();
  for (const std::wstring& copy : s.copiesLeft) {
    EXPECT_NE(std::find(pending.begin(), pending.end(), copy), pending.end())
        << "not scheduled for deletion at restart: " << test::Utf8(copy);
    EXPECT_TRUE(::DeleteFileW(copy.c_str())) << test::Utf8(copy);
  }
}

void ExpectUploadSide(Scene& s) {
  EXPECT_EQ(s.status, s.row.status);
  EXPECT_LT(s.elapsedMs, s.row.boundMs);
  test::UploaderRecord record;
  const bool started = test::ReadUploaderRecord(s.installDir, record);
  EXPECT_EQ(started, s.row.uploads);
  if (s.row.counter != kAnyCounter) {
    EXPECT_EQ(Counter(s), s.row.counter);
  }
  if (started) {
    UniqueHandle uploader(
        ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, record.processId));
    const bool running = uploader && ::WaitForSingleObject(uploader.get(), 0) == WAIT_TIMEOUT;
    // Nobody could change the copy while the uploader read it.
    EXPECT_EQ(test::ReportWriteAttempt(s.installDir), L"refused");
    // An uploader still at work when the wait ends is left to finish; the
    // test ends it once it has seen it still running.
    EXPECT_EQ(running, s.row.uploaderOutlivesWait);
    if (running) {
      ::TerminateProcess(uploader.get(), 0);
      ::WaitForSingleObject(uploader.get(), 10000);
    }
  }
  EXPECT_EQ(s.handlesAfter, s.handlesBefore) << "a handle of the cycle is still open";
}

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

class FaultTable : public ::testing::TestWithParam<FaultRow> {};

// One scene of the row: made, run and checked. `caught` tells whether the
// stand-in caught the program's reader inside the table.
void RunScene(const FaultRow& row, bool& caught) {
  Scene s{row};
  if (row.kind == Kind::Program) {
    s.install = std::make_unique<test::ProductInstall>();
    s.installDir = s.install->dir();
    s.reportPath = s.install->localReport();
    s.programName =
        test::UniqueName(L"psp_fault_" + std::wstring(row.name, row.name + std::strlen(row.name)) + L"-") +
        L".exe";
  } else {
    s.registry = std::make_unique<test::IsolatedRegistry>();
    s.cycleDir = std::make_unique<test::TempDir>();
    s.installDir = s.cycleDir->path();
    s.reportPath = s / L"AppData\\proc_startup_perf.dat";
    ASSERT_TRUE(s.registry->SetInstallPath(s.installDir));
    for (const wchar_t* dir : {L"AppData", L"Cfg", L"Temp"}) PutDir(s, dir);
    ASSERT_TRUE(test::InstallRecordingUploader(s.installDir));
  }
  const test::OutsideWatch outside;
  const std::vector<std::wstring> pendingBefore = test::PendingDeletions();
  row.make(s);
  if (::testing::Test::HasFatalFailure()) return;

  if (row.kind == Kind::Program) {
    RunProgram(s);
    ASSERT_TRUE(s.result.started) << "not started: error " << s.result.startError;
    ASSERT_TRUE(s.result.finished) << "still running after " << s.result.elapsedMs << " ms";
    EXPECT_EQ(s.result.exitCode, 1u);
    EXPECT_LT(s.result.elapsedMs, row.boundMs);
    if (row.prints) {
      EXPECT_NE(s.result.output.find(row.prints), std::string::npos) << s.result.output;
    } else {
      EXPECT_EQ(s.result.output, "");
    }
  } else {
    RunCycle(s);
    ExpectUploadSide(s);
  }

  s.held.reset();  // the holder lets go, so the kept bytes can be read
  s.fatVolume.reset();
  if (row.kind == Kind::Cycle) test::EndUploaderScanner(s.installDir);
  s.planter.reset();
  s.swapper.reset();
  s.dirHolder.reset();
  ExpectLocalReport(s, pendingBefore);
  ExpectNoUploadCopy(s);
  if (!s.keptPath.empty()) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(test::ReadWholeFile(s.keptPath, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), s.keptBytes);
  }
  for (const std::wstring& path : outside.NewProductEntries())
    ADD_FAILURE() << "left outside the sandbox: " << test::Utf8(path);
  for (DWORD pid : test::ProcessesRunningFrom(s.installDir))
    ADD_FAILURE() << "still running from the sandbox: process " << pid;
  caught = !row.needsCatch || ReadTableWords().catches == 1;
  if (caught) {
    if (row.check) row.check(s);
  } else {
    // An uncaught reader read the table as on any day: it left the count.
    ExpectNoReaderLeft(s);
  }
  // Gives the OEM lock back to the other processes of the session.
  if (s.oemEvent) ::SetEvent(s.oemEvent.get());
  // The cycle's restart request reaches the machine's list, whatever the
  // private registry says: take it back once the real registry is in view.
  if (row.kind == Kind::Cycle) {
    s.registry.reset();
    ExpectCopiesGoAtRestart(s);
    test::ForgetPendingDeletions(s.installDir);
  }
}

TEST_P(FaultTable, RunEndsInItsBoundWritesWhatItCanAndLeavesNothingBehind) {
  const FaultRow& row = GetParam();
  // The stand-in catches the reader by retaking the guard in the moment the
  // reader holds its place in the count; a stand-in descheduled for that whole
  // moment (a loaded machine) lets the reader leave, and the scene is not the
  // one the row is about. Such a scene is made again, up to three in all; every
  // scene's run is checked in full, so only the setup is retried, never the
  // product's outcome.
  constexpr int kScenes = 3;
  for (int scene = 1; scene <= kScenes; ++scene) {
    SCOPED_TRACE(testing::Message() << "scene " << scene);
    bool caught = false;
    RunScene(row, caught);
    if (HasFailure() || caught) return;
  }
  ADD_FAILURE() << "the stand-in never caught the reader inside, in " << kScenes << " scenes";
}

std::vector<FaultRow> RowsOf(Kind kind) {
  std::vector<FaultRow> rows;
  for (const FaultRow& row : kRows)
    if (row.kind == kind) rows.push_back(row);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, ::testing::ValuesIn(RowsOf(Kind::PSP_FAULT_KIND)),
                         [](const ::testing::TestParamInfo<FaultRow>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace psp
