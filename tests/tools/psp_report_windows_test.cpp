// psp-report.exe, the Windows build, on the writer-made fixtures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace psp::test {
namespace {

std::wstring Fixture(const wchar_t* name) { return std::wstring(PSP_TOOL_FIXTURES_W) + L"\\" + name; }

ProcessResult Tool(const std::wstring& args) {
  return RunProcess(Quote(BinDir() + L"\\psp-report.exe") + L" " + args);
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
