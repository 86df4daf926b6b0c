#include "report/report_file.h"

#include <gtest/gtest.h>

#include "common/handles.h"
#include "report/report_reader.h"
#include "tests/support/report_bytes.h"
#include "tests/support/test_support.h"

namespace psp {
namespace {

using test::ReportBytes;

std::unique_ptr<ProcStartupRecord> MakeRecord(uint32_t pid, std::wstring image,
                                              std::wstring command) {
  auto r = std::make_unique<ProcStartupRecord>();
  r->processId = pid;
  r->parentProcessId = pid + 1;
  r->failureStage = StageNegativeStartTick;
  r->lastError = 0;
  r->startTickMs = -3;
  r->cpuTimeMs = 77;
  r->readOperations = 1;
  r->writeOperations = 2;
  r->readBytes = 0x300000000ull;
  r->writeBytes = 4;
  r->serviceStartTime = 5;
  r->serviceExtra = 6;
  r->imagePath = std::move(image);
  r->commandLine = std::move(command);
  r->spareText = L"never stored";
  return r;
}

std::vector<uint8_t> ReadBack(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(test::ReadWholeFile(path, bytes));
  return bytes;
}

TEST(ReportFile, NoRecordsIsExactlyTheHeader) {
  test::TempDir dir;
  ReportFile file;
  ASSERT_EQ(file.Write(dir / L"r.dat", Collection{{}, 87, 0x1234, 0x01D7000000000000ull}), kStatusOk);
  ReportBytes expected;
  expected.Header(0, 87, 0x1234, 0x01D7000000000000ull);
  EXPECT_EQ(ReadBack(dir / L"r.dat"), expected.bytes());
}

TEST(ReportFile, BlocksMatchTheLayoutByteForByte) {
  test::TempDir dir;
  Collection collection{{}, 0, 1, 2};
  ProcStartupRecordList& records = collection.records;
  records.push_back(MakeRecord(10, L"", L""));
  records.push_back(MakeRecord(20, L"C:\\x.exe", L"x /y"));
  records.push_back(MakeRecord(30, L"", L"only command"));
  ReportFile file;
  ASSERT_EQ(file.Write(dir / L"r.dat", collection), kStatusOk);

  ReportBytes expected;
  expected.Header(3, 0, 1, 2);
  for (const auto& r : records) {
    report::ReportRecord b;
    static_cast<report::RecordNumbers&>(b) = *r;
    b.imagePath.assign(r->imagePath.begin(), r->imagePath.end());
    b.commandLine.assign(r->commandLine.begin(), r->commandLine.end());
    expected.Record(b);
  }
  const std::vector<uint8_t> bytes = ReadBack(dir / L"r.dat");
  EXPECT_EQ(bytes, expected.bytes());

  report::Report report;
  auto error = report::ParseReport(bytes, report);
  ASSERT_FALSE(error) << error->what << " at " << error->offset;
  ASSERT_EQ(report.records.size(), 3u);
  EXPECT_EQ(report.records[0].blockOffset, 96u);
  EXPECT_EQ(report.records[0].blockSize, 92u);  // both texts empty: no terminators
  // An 8-character path: count 8 and 18 bytes; the command "x /y" adds 4 + 10.
  EXPECT_EQ(report.records[1].blockSize, 92u + 18u + 10u);
  EXPECT_EQ(report.records[1].imagePath, u"C:\\x.exe");
  EXPECT_EQ(report.records[2].blockOffset, 96u + 92u + 120u);
  EXPECT_EQ(bytes[96 + 92 + 84], 8);  // the path's count
}

TEST(ReportFile, ReplacesAnExistingFile) {
  test::TempDir dir;
  const std::string old(5000, 'z');
  ASSERT_TRUE(test::WriteWholeFile(dir / L"r.dat", old.data(), old.size()));
  ReportFile file;
  ASSERT_EQ(file.Write(dir / L"r.dat", Collection{}), kStatusOk);
  EXPECT_EQ(ReadBack(dir / L"r.dat").size(), 96u);
}

// Whatever was put at the report's name loses the name; the file it leads
// to is never opened.
TEST(ReportFile, AHardLinkAtTheNameLeavesTheLinkedFileAsItWas) {
  test::TempDir dir, outside;
  const std::string kept = "someone else's file";
  ASSERT_TRUE(test::WriteWholeFile(outside / L"kept.txt", kept.data(), kept.size()));
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "written and held" : "written");
    const std::wstring path = dir / L"r.dat";
    ASSERT_TRUE(::CreateHardLinkW(path.c_str(), (outside / L"kept.txt").c_str(), nullptr));
    ReportFile file;
    ASSERT_EQ(held ? file.WriteHeld(path, Collection{}) : file.Write(path, Collection{}), kStatusOk);
    file.Close();
    EXPECT_EQ(ReadBack(path).size(), 96u);
    const std::vector<uint8_t> after = ReadBack(outside / L"kept.txt");
    EXPECT_EQ(std::string(after.begin(), after.end()), kept);
    ASSERT_TRUE(::DeleteFileW(path.c_str()));
  }
}

// A held copy can be read by others, as the uploader does, but not changed,
// renamed or deleted until it is closed.
TEST(ReportFile, HeldFileAdmitsReadersOnly) {
  test::TempDir dir;
  const std::wstring path = dir / L"r.dat";
  Collection collection;
  collection.records.push_back(MakeRecord(1, L"a", L"b"));
  ReportFile file;
  ASSERT_EQ(file.WriteHeld(path, collection), kStatusOk);
  const auto open = [&](DWORD access, DWORD share) {
    return UniqueHandle(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr));
  };
  EXPECT_TRUE(open(GENERIC_READ, FILE_SHARE_READ));
  EXPECT_FALSE(open(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  EXPECT_FALSE(::DeleteFileW(path.c_str()));
  EXPECT_FALSE(::MoveFileW(path.c_str(), (dir / L"moved.dat").c_str()));
  file.Close();
  EXPECT_GT(ReadBack(path).size(), 96u);
  EXPECT_TRUE(open(GENERIC_WRITE, 0));
}

TEST(ReportFile, FileHeldOpenByAnotherProcessFailsAndWritesNothing) {
  test::TempDir dir;
  const std::wstring path = dir / L"r.dat";
  test::HeldFile held(path);
  ASSERT_TRUE(held.held());
  Collection collection;
  collection.records.push_back(MakeRecord(1, L"a", L"b"));
  ReportFile file;
  EXPECT_EQ(file.Write(path, collection), kStatusFail);
  file.Close();
}

// A scanner or an indexer reading the old report, sharing its deletion:
// the new report is written all the same, and once the reader lets go the
// old one is gone without a trace.
TEST(ReportFile, AnOldReportHeldWithDeleteSharingIsReplaced) {
  test::TempDir dir;
  const std::wstring path = dir / L"r.dat";
  const std::string old(5000, 'z');
  ASSERT_TRUE(test::WriteWholeFile(path, old.data(), old.size()));
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "written and held" : "written");
    auto reader = std::make_unique<test::HeldFile>(path, 60000, true);
    ASSERT_TRUE(reader->held());
    ReportFile file;
    ASSERT_EQ(held ? file.WriteHeld(path, Collection{}) : file.Write(path, Collection{}), kStatusOk);
    file.Close();
    EXPECT_EQ(ReadBack(path).size(), 96u);
    reader.reset();
    EXPECT_EQ(test::EntriesOf(dir.path()), std::set<std::wstring>{L"r.dat"});
  }
}

// What cannot be deleted at the name stays there as it was, and nothing is
// left under another name.
TEST(ReportFile, WhatCannotBeDeletedAtTheNameStaysAndTheWriteFails) {
  for (bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "a folder" : "a read-only file");
    test::TempDir dir;
    const std::wstring path = dir / L"r.dat";
    const std::string old = "an old report";
    if (folder) {
      ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr));
    } else {
      ASSERT_TRUE(test::WriteWholeFile(path, old.data(), old.size()));
      ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    ReportFile file;
    EXPECT_EQ(file.Write(path, Collection{}), kStatusFail);
    file.Close();
    EXPECT_EQ(test::EntriesOf(dir.path()), std::set<std::wstring>{L"r.dat"});
    if (folder) {
      EXPECT_NE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    } else {
      EXPECT_EQ(ReadBack(path), std::vector<uint8_t>(old.begin(), old.end()));
      ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    }
  }
}

TEST(ReportFile, MissingDirectoryFails) {
  test::TempDir dir;
  ReportFile file;
  EXPECT_EQ(file.Write(dir / L"missing\\r.dat", Collection{}), kStatusFail);
  EXPECT_FALSE(test::FileExists(dir / L"missing"));
}

}  // namespace
}  // namespace psp
