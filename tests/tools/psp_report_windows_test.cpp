// psp-report.exe, the Windows build, on the writer-made fixtures.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace psp::test {
namespace {

std::wstring Fixture(const wchar_t* name) { return std::wstring(PSP_TOOL_FIXTURES_W) + L"\\" + name; }

ProcessResult Tool(const std::wstring& args) {
  return RunProcess(Quote(BinDir() + L"\\psp-report.exe") + L" " + args);
}

constexpr DWORD kPiece = 32 * 1024;

// What a run wrote into a pipe of messages, which keeps each write apart.
struct Writes {
  bool finished = false;
  DWORD exitCode = 0;
  size_t count = 0;
  size_t largerThanAPiece = 0;  // writes that did not fit in 32 KiB
  std::string joined;
};

// Runs psp-report.exe with standard output and standard error on the client
// end of a message pipe and reads each message into a buffer of 32 KiB, for
// at most a minute.
Writes ToolIntoMessages(const std::wstring& args) {
  Writes result;
  const std::wstring name = L"\\\\.\\pipe\\" + UniqueName(L"psp-report-writes-");
  const UniqueHandle server(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                               PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0,
                                               1 << 20, 0, nullptr));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  UniqueHandle client(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr));
  if (!server || !client) return result;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = client.get();
  startup.hStdError = client.get();
  PROCESS_INFORMATION info{};
  std::wstring commandLine = Quote(BinDir() + L"\\psp-report.exe") + L" " + args;
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    return result;
  const UniqueHandle process(info.hProcess), thread(info.hThread);
  client.reset();
  std::vector<char> piece(kPiece);
  bool inLargeWrite = false;
  auto drain = [&] {
    DWORD available = 0;
    while (::PeekNamedPipe(server.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      DWORD got = 0;
      const BOOL whole = ::ReadFile(server.get(), piece.data(), kPiece, &got, nullptr);
      if (!whole && ::GetLastError() != ERROR_MORE_DATA) break;
      result.joined.append(piece.data(), got);
      if (!whole && !inLargeWrite) ++result.largerThanAPiece;  // its rest comes with the next reads
      inLargeWrite = !whole;
      if (whole) ++result.count;
    }
  };
  const DWORD begin = ::GetTickCount();
  while (!result.finished && ::GetTickCount() - begin < 60000) {
    drain();
    result.finished = ::WaitForSingleObject(process.get(), 10) == WAIT_OBJECT_0;
  }
  if (!result.finished) ::TerminateProcess(process.get(), 0xDEAD);
  drain();
  ::GetExitCodeProcess(process.get(), &result.exitCode);
  return result;
}

TEST(PspReportOnWindows, ShowsAReport) {
  const ProcessResult r = Tool(L"show " + Quote(Fixture(L"stages.dat")) + L" --width 0");
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0u) << r.output;
  EXPECT_NE(r.output.find("collected at     2026-12-23 06:00:00 UTC\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("caf\xC3\xA9.exe"), std::string::npos);
  EXPECT_NE(r.output.find("OpenProcess (5 access denied)"), std::string::npos);
}

// Arguments arrive as UTF-16 and are searched with Unicode case folding.
TEST(PspReportOnWindows, FindsTextTypedInAnyCaseAndScript) {
  const ProcessResult r = Tool(L"show " + Quote(Fixture(L"stages.dat")) + L" --grep CAF\u00C9.EXE --width 0");
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0u) << r.output;
  EXPECT_NE(r.output.find("1 of 13 records shown"), std::string::npos) << r.output;
}

// A folder and files named in other scripts: the arguments and the names in
// the folder reach the reader and the output as UTF-8.
TEST(PspReportOnWindows, ReadsFoldersWithNamesInAnyScript) {
  TempDir dir;
  const std::wstring folder = dir / L"\u65E5\u672C \u00FC";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(Fixture(L"boot_b.dat"), bytes));
  ASSERT_TRUE(WriteWholeFile(folder + L"\\\u03A9.DAT", bytes.data(), bytes.size()));
  ASSERT_TRUE(ReadWholeFile(Fixture(L"boot_a.dat"), bytes));
  ASSERT_TRUE(WriteWholeFile(folder + L"\\a.dat", bytes.data(), bytes.size()));
  const ProcessResult r = Tool(L"boot " + Quote(folder) + L" --width 0");
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0u) << r.output;
  EXPECT_NE(r.output.find("2 reports"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("   16000  2026-12-24 05:58:25 UTC  "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\xE6\x97\xA5\xE6\x9C\xAC \xC3\xBC\\\xCE\xA9.DAT"), std::string::npos) << r.output;
}

TEST(PspReportOnWindows, SaysWhyAFileCannotBeRead) {
  const ProcessResult missing = Tool(L"show " + Quote(Fixture(L"missing.dat")));
  ASSERT_TRUE(missing.finished);
  EXPECT_EQ(missing.exitCode, 2u);
  EXPECT_NE(missing.output.find("missing.dat: cannot open: No such file or directory"), std::string::npos)
      << missing.output;
  const ProcessResult folder = Tool(L"show " + Quote(PSP_TOOL_FIXTURES_W));
  ASSERT_TRUE(folder.finished);
  EXPECT_EQ(folder.exitCode, 2u);
  EXPECT_NE(folder.output.find(": is a folder, not a report file"), std::string::npos) << folder.output;
}

TEST(PspReportOnWindows, NamesABrokenFileAndGoesOn) {
  TempDir dir;
  const char junk[] = "not a report";
  ASSERT_TRUE(WriteWholeFile(dir / L"junk.dat", junk, sizeof junk - 1));
  const ProcessResult r =
      Tool(L"json " + Quote(Fixture(L"boot_a.dat")) + L" " + Quote(dir / L"junk.dat"));
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 2u);
  EXPECT_NE(r.output.find("junk.dat: truncated header (12 of 96 bytes) at byte 12"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("\"imageName\":\"explorer.exe\""), std::string::npos);
}

// Reports read on many cores give what one core gives, byte for byte: the
// fixtures' folder named six times makes several blocks of files.
TEST(PspReportOnWindows, EveryCoreGivesWhatOneCoreGives) {
  std::wstring folders;
  for (int i = 0; i < 6; ++i) folders += L" " + Quote(PSP_TOOL_FIXTURES_W);
  for (const wchar_t* command : {L"json", L"csv", L"json --table reports", L"summary", L"boot --json"}) {
    SCOPED_TRACE(testing::Message() << command);
    const ProcessResult one = Tool(std::wstring(L"--threads 1 ") + command + folders);
    const ProcessResult many = Tool(std::wstring(L"--threads 4 ") + command + folders);
    ASSERT_TRUE(one.finished && many.finished);
    EXPECT_EQ(one.exitCode, 0u) << one.output.substr(0, 400);
    EXPECT_EQ(many.exitCode, one.exitCode);
    EXPECT_GT(one.output.size(), 1000u);
    EXPECT_TRUE(many.output == one.output) << "the outputs differ";
  }
}

// Wine fails a write to a pipe whose request to its server is cut, and older
// consoles refuse large writes: every write is at most 32 KiB, also when a
// command gathers much more in memory first.
TEST(PspReportOnWindows, WritesInPiecesOfAtMost32KiB) {
  const std::wstring big = Quote(Fixture(L"boot_300.dat"));
  const std::pair<const char*, std::wstring> cases[] = {
      {"csv on four cores", L"--threads 4 csv " + big + L" " + big + L" " + big},
      {"show --json", L"show " + big + L" --json"},
      {"html", L"html " + big},
  };
  for (const auto& [what, args] : cases) {
    SCOPED_TRACE(what);
    const Writes writes = ToolIntoMessages(args);
    ASSERT_TRUE(writes.finished);
    EXPECT_EQ(writes.exitCode, 0u);
    EXPECT_EQ(writes.largerThanAPiece, 0u);
    EXPECT_GT(writes.count, 2u);
    const ProcessResult whole = Tool(args);
    EXPECT_TRUE(writes.joined == whole.output) << "not what an ordinary pipe receives";
  }
}

// The file column has "/" between its parts, as the host build writes it, so
// that exports made on either system join: here for a folder given with
// backslashes and the names listed in it.
TEST(PspReportOnWindows, WritesTheFileColumnWithSlashes) {
  for (const wchar_t* table : {L"records", L"reports"}) {
    const ProcessResult r = Tool(std::wstring(L"json --table ") + table + L" " + Quote(PSP_TOOL_FIXTURES_W));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0u) << r.output.substr(0, 400);
    size_t files = 0;
    for (size_t at = r.output.find("{\"file\":\""); at != std::string::npos; at = r.output.find("{\"file\":\"", at + 1)) {
      const size_t begin = at + 9, end = r.output.find('"', begin);
      const std::string file = r.output.substr(begin, end - begin);
      EXPECT_EQ(file.find('\\'), std::string::npos) << file;
      EXPECT_NE(file.find("/fixtures/"), std::string::npos) << file;
      ++files;
    }
    EXPECT_GT(files, 5u);
  }
}

// The page holds its data and script as on any system: UTF-8, lines ending in LF.
TEST(PspReportOnWindows, WritesAPageOfAReport) {
  TempDir dir;
  const ProcessResult r = Tool(L"html " + Quote(Fixture(L"stages.dat")) + L" -o " + Quote(dir / L"page.html"));
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0u) << r.output;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(dir / L"page.html", bytes));
  const std::string page(bytes.begin(), bytes.end());
  EXPECT_EQ(page.find('\r'), std::string::npos);
  EXPECT_NE(page.find("Content-Security-Policy"), std::string::npos);
  // A record's image path among its values (the records' keys are said once).
  EXPECT_NE(page.find("\"imagePath\""), std::string::npos);
  EXPECT_NE(page.find(",\"C:\\\\Temp\\\\caf\xC3\xA9.exe\","), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

}  // namespace
}  // namespace psp::test
