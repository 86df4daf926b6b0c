// Files that are not valid reports, given to the real program: one line
// naming the file, the fault and its byte offset, exit code 2, and the valid
// files of the same call still processed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/report_bytes.h"
#include "tests/support/report_records.h"
#include "tests/tools/tool_test_support.h"

namespace psp::test {
namespace {

report::ReportRecord Sample() { return Record(44, 4, 1000, 5, u"C:\\a.exe", u"a.exe -x"); }

std::vector<uint8_t> Valid(uint32_t records = 1) {
  ReportBytes r;
  r.Header(records);
  for (uint32_t i = 0; i < records; ++i) r.Record(Sample());
  return r.bytes();
}

struct HostileCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* what;  // part of the message
  uint64_t offset;
};

std::vector<HostileCase> Cases() {
  // One block of Sample() is 92 + 18 + 18 bytes and starts at 96.
  const uint64_t block = 96, blockSize = 128;
  std::vector<HostileCase> cases;
  cases.push_back({"empty file", {}, "truncated header", 0});
  {
    auto b = Valid();
    b.resize(50);
    cases.push_back({"half a header", b, "truncated header", 50});
  }
  {
    ReportBytes r;
    r.Header(0, 0, 0, 0, 3, 0x12345678);
    cases.push_back({"bad magic", r.bytes(), "bad magic", 4});
  }
  {
    ReportBytes r;
    r.Header(0, 0, 0, 0, 2);
    cases.push_back({"old version", r.bytes(), "format version 2", 0});
  }
  {
    auto b = Valid(0);
    b[70] = 1;
    cases.push_back({"reserved byte set", b, "reserved header byte", 70});
  }
  {
    auto b = Valid(1);
    b[8] = 2;  // claims two records
    cases.push_back({"fewer records than counted", b, "file ends after 1 of 2 records", block + blockSize});
  }
  {
    ReportBytes r;
    r.Header(1).Record(Sample(), 4);
    cases.push_back({"block size too large", r.bytes(), "block size 132 disagrees", block + 4});
  }
  {
    ReportBytes r;
    r.Header(1).Record(Sample(), 0, 7);
    cases.push_back({"wrong block kind", r.bytes(), "block kind 7", block});
  }
  {
    auto b = Valid(1);
    for (int i = 0; i < 4; ++i) b[block + 84 + i] = 0xFF;  // image path of 4G characters
    cases.push_back({"text count past the end", b, "truncated image path", block + 88});
  }
  {
    auto b = Valid(1);
    b[block + 88 + 16] = 'x';  // the image path's terminator
    cases.push_back({"text without terminator", b, "missing terminator of image path", block + 88 + 16});
  }
  {
    auto b = Valid(1);
    b.resize(b.size() - 3);
    cases.push_back({"cut inside the command line", b, "truncated command line", block + 88 + 18 + 4});
  }
  {
    auto b = Valid(1);
    b.push_back(0);
    cases.push_back({"trailing byte", b, "1 trailing bytes", block + blockSize});
  }
  {
    std::vector<uint8_t> garbage(4096);
    uint32_t x = 99;
    for (auto& c : garbage) c = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    cases.push_back({"garbage", garbage, "not a report file", 4});
  }
  return cases;
}

TEST(HostileFiles, EachGetsOneLineWithItsOffset) {
  TempDir dir;
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "hostile.dat";
    WriteBytes(path, c.bytes);
    for (const char* command : {"show", "tree", "plot", "json", "csv", "summary"}) {
      const ToolRun run = RunTool({command, path});
      EXPECT_EQ(run.exitCode, 2) << command;
      const auto lines = Lines(run.err);
      ASSERT_EQ(lines.size(), 1u) << command << ": " << run.err;
      EXPECT_EQ(lines[0].rfind(path + ": ", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(c.what), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find(" at byte " + std::to_string(c.offset)), std::string::npos) << lines[0];
    }
  }
}

TEST(HostileFiles, DiffNamesTheBrokenSide) {
  TempDir dir;
  WriteBytes(dir / "good.dat", Valid(1));
  WriteBytes(dir / "bad.dat", {1, 2, 3});
  const ToolRun run = RunTool({"diff", dir / "good.dat", dir / "bad.dat"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, dir / "bad.dat" + ": truncated header (3 of 96 bytes) at byte 3\n");
}

TEST(HostileFiles, ValidFilesOfTheSameCallAreStillProcessed) {
  TempDir dir;
  WriteBytes(dir / "a.dat", Valid(2));
  WriteBytes(dir / "b.dat", {0x03, 0, 0, 0});
  WriteBytes(dir / "C.DAT", Valid(3));
  WriteBytes(dir / "notes.txt", {'x'});  // not a report name: a folder skips it
  const std::string missing = dir / "missing.dat";

  const ToolRun json = RunTool({"json", dir / "a.dat", dir / "b.dat", missing, dir / "C.DAT"});
  EXPECT_EQ(json.exitCode, 2);
  EXPECT_EQ(Lines(json.out).size(), 5u);
  const auto errors = Lines(json.err);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], dir / "b.dat" + ": truncated header (4 of 96 bytes) at byte 4");
  EXPECT_EQ(errors[1], missing + ": cannot open: No such file or directory");

  const ToolRun csv = RunTool({"csv", dir.path()});
  EXPECT_EQ(csv.exitCode, 2);
  EXPECT_EQ(Lines(csv.out).size(), 1u + 5u);
  EXPECT_EQ(Lines(csv.err).size(), 1u);

  const ToolRun summary = RunTool({"summary", dir.path()});
  EXPECT_EQ(summary.exitCode, 2);
  EXPECT_EQ(Lines(summary.out).front(), "2 reports, 1 image name");

  std::filesystem::remove(dir / "b.dat");
  EXPECT_EQ(RunTool({"summary", dir.path()}).exitCode, 0);
}

TEST(HostileFiles, FileNamesCannotDriveTheTerminal) {
  TempDir dir;
  const std::string evil = dir / "evil\x1b]0;owned\x07.dat";
  const ToolRun run = RunTool({"show", evil});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  EXPECT_NE(run.err.find("evil\\u001b]0;owned\\u0007.dat: cannot open: "), std::string::npos);
}

TEST(HostileFiles, OnlyRegularFilesAreRead) {
  std::vector<uint8_t> bytes;
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(device);
    const auto e = report::ReadFileBytes(device, bytes, 1 << 20);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->what, "is a character device, not a regular file");
    EXPECT_TRUE(bytes.empty());
  }
  const ToolRun zero = RunTool({"show", "/dev/zero"});
  EXPECT_EQ(zero.exitCode, 2);
  EXPECT_EQ(zero.err, "/dev/zero: is a character device, not a regular file\n");

  // A pipe with a valid report behind it: a writer waits (bounded) for a
  // reader, which must never come.
  TempDir dir;
  const std::string fifo = dir / "pipe.dat";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> opened{false};
  std::thread writer([&] {
    const std::vector<uint8_t> valid = Valid(1);
    for (int tries = 0; tries < 100; ++tries) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        opened = true;
        (void)!write(fd, valid.data(), valid.size());
        close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto e = report::ReadFileBytes(fifo, bytes);
  writer.join();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->what, "is a pipe, not a regular file");
  EXPECT_FALSE(opened);

  std::vector<uint8_t> exact(1 << 20, 0);
  WriteBytes(dir / "exact.dat", exact);
  EXPECT_FALSE(report::ReadFileBytes(dir / "exact.dat", bytes, 1 << 20));
  EXPECT_EQ(bytes.size(), 1u << 20);
  const auto longer = report::ReadFileBytes(dir / "exact.dat", bytes, (1 << 20) - 1);
  ASSERT_TRUE(longer);
  EXPECT_EQ(longer->what, "file longer than 1048575 bytes");
}

// A report cut short shows the records before the cut, says where it
// stopped, and still exits 2.
TEST(HostileFiles, ATruncatedReportShowsItsCompleteRecords) {
  TempDir dir;
  std::vector<uint8_t> bytes;
  ASSERT_FALSE(report::ReadFileBytes(FixturePath("boot_a.dat"), bytes));
  report::Report whole;
  ASSERT_FALSE(report::ParseReport(bytes, whole));
  const uint64_t cut = whole.records.back().blockOffset + 20;
  bytes.resize(cut);
  WriteBytes(dir / "cut.dat", bytes);
  const std::string said = dir / "cut.dat" + ": truncated block at byte " + std::to_string(whole.records.back().blockOffset) +
                           "; reading stopped there: 8 complete records before it shown\n";
  for (const char* command : {"show", "tree", "boot", "chain", "plot", "html"}) {
    SCOPED_TRACE(command);
    const bool drawn = std::string(command) == "plot" || std::string(command) == "html";
    const ToolRun run = drawn ? RunTool({command, dir / "cut.dat"}) : RunTool({command, dir / "cut.dat", "--width", "0"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, said);
    EXPECT_NE(run.out.find("services.exe"), std::string::npos) << run.out;
  }
  EXPECT_NE(RunTool({"show", dir / "cut.dat"}).out.find("8 of 8 records shown"), std::string::npos);

  // diff compares what was complete: the record cut off is gone.
  const ToolRun diff = RunTool({"diff", FixturePath("boot_a.dat"), dir / "cut.dat", "--width", "0"});
  EXPECT_EQ(diff.exitCode, 2);
  EXPECT_EQ(diff.err, said);
  EXPECT_NE(diff.out.find("gone processes: 1\n"), std::string::npos) << diff.out;
}

// A name that reads backwards behind U+202E, or hides behind other format
// characters, is shown with them visible in every output meant for people.
TEST(HostileFiles, FormatCharactersAreShownVisibly) {
  TempDir dir;
  report::ReportRecord evil = Sample();
  evil.imagePath = u"C:\\\u202eexe.evil";
  evil.commandLine = u"\u2066run\u2069 \u200f-x\u2028y";
  ReportBytes r;
  r.Header(1).Record(evil);
  WriteBytes(dir / "evil.dat", r.bytes());
  const std::vector<std::vector<std::string>> runs{{"show", dir / "evil.dat"}, {"tree", dir / "evil.dat"},
                                                   {"chain", dir / "evil.dat"}, {"boot", dir / "evil.dat"},
                                                   {"plot", dir / "evil.dat"}, {"html", dir / "evil.dat"},
                                                   {"diff", dir / "evil.dat", dir / "evil.dat"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args.front());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* raw : {"\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x80\x8F", "\xE2\x80\xA8"})
      EXPECT_EQ(run.out.find(raw), std::string::npos);
  }
  EXPECT_NE(RunTool({"show", dir / "evil.dat"}).out.find("\\u202eexe.evil"), std::string::npos);
}

// What is not a report at all is said to be none, not a report of a strange version.
TEST(HostileFiles, ATextIsNotAReportFile) {
  TempDir dir;
  const std::string readme = "# A title\n\nSome words of a text file, longer than a report's header of 96 bytes, "
                             "so the header can be read and found wrong.\n";
  WriteBytes(dir / "README.md", std::vector<uint8_t>(readme.begin(), readme.end()));
  const ToolRun run = RunTool({"show", dir / "README.md"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, dir / "README.md" + ": not a report file: bad magic at byte 4\n");
}

}  // namespace
}  // namespace psp::test
