#include "log/tray_log.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/test_support.h"

namespace psp {
namespace {

std::wstring ReadText(const std::wstring& path, bool* hasMark = nullptr) {
  std::vector<uint8_t> bytes;
  if (!test::ReadWholeFile(path, bytes)) return L"<unreadable>";
  size_t start = 0;
  const bool mark = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  if (hasMark) *hasMark = mark;
  if (mark) start = 2;
  std::wstring text;
  for (size_t i = start; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8)));
  return text;
}

// A time stamp, a tab, the message, CR LF.
::testing::AssertionResult IsLine(const std::wstring& line, const std::wstring& message) {
  static const std::wregex stamp(L"\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}");
  if (line.size() != 19 + 1 + message.size() + 2)
    return ::testing::AssertionFailure() << "length " << line.size();
  if (!std::regex_match(line.substr(0, 19), stamp)) return ::testing::AssertionFailure() << "stamp";
  if (line.substr(19) != L"\t" + message + L"\r\n")
    return ::testing::AssertionFailure() << "message";
  return ::testing::AssertionSuccess();
}

class TrayLogTest : public ::testing::Test {
 protected:
  std::wstring Dir() const { return dir_.path() + L"\\"; }
  std::wstring LogFile() const { return dir_ / L"tovintray.log"; }
  void MakeMarker() { ASSERT_TRUE(test::WriteWholeFile(dir_ / L"debug.log", "", 0)); }
  test::TempDir dir_;
};

TEST_F(TrayLogTest, WithoutMarkerNothingIsWrittenButTheLogDirectoryIsMade) {
  TrayLog log(Dir());
  EXPECT_FALSE(log.enabled());
  log.Write(L"ignored");
  EXPECT_FALSE(test::FileExists(LogFile()));
  EXPECT_TRUE(test::FileExists(dir_ / L"log"));
}

// Where the program's own name cannot be had, nothing is made in the
// current directory and nothing is logged there.
TEST_F(TrayLogTest, WithoutTheProgramsDirectoryNothingIsMadeAnywhere) {
  MakeMarker();
  wchar_t before[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(::SetCurrentDirectoryW(dir_.path().c_str()));
  {
    TrayLog log(L"");
    EXPECT_FALSE(log.enabled());
    log.Write(L"lost");
  }
  ::SetCurrentDirectoryW(before);
  EXPECT_FALSE(test::FileExists(dir_ / L"log"));
  EXPECT_FALSE(test::FileExists(LogFile()));
}

TEST(ProgramDirectory, IsTheFolderOfTheRunningProgramWithItsBackslash) {
  EXPECT_EQ(ProgramDirectory(), test::BinDir() + L"\\");
}

TEST_F(TrayLogTest, MarkerIsLookedAtOnlyWhenTheLogIsMade) {
  TrayLog log(Dir());
  MakeMarker();
  log.Write(L"ignored");
  EXPECT_FALSE(test::FileExists(LogFile()));
}

TEST_F(TrayLogTest, NewFileStartsWithAMarkAndGetsOneLinePerCall) {
  MakeMarker();
  TrayLog log(Dir());
  ASSERT_TRUE(log.enabled());
  log.Write(L"servcie not start when use GetProcStartupDirect");
  bool mark = false;
  std::wstring text = ReadText(LogFile(), &mark);
  EXPECT_TRUE(mark);
  EXPECT_TRUE(IsLine(text, L"servcie not start when use GetProcStartupDirect"));

  log.Write(L"%s=%d", L"second", 2);
  text = ReadText(LogFile(), &mark);
  ASSERT_EQ(text.size(), 2 * 19 + 2 + 47 + 8 + 4);
  EXPECT_TRUE(IsLine(text.substr(19 + 1 + 47 + 2), L"second=2"));
  EXPECT_EQ(text.find(L'\xFEFF'), std::wstring::npos);
}

TEST_F(TrayLogTest, ExistingFileIsAppendedToWithoutAMark) {
  MakeMarker();
  const char16_t old[] = u"old\r\n";
  ASSERT_TRUE(test::WriteWholeFile(LogFile(), old, 10));
  TrayLog(Dir()).Write(L"new");
  bool mark = true;
  const std::wstring text = ReadText(LogFile(), &mark);
  EXPECT_FALSE(mark);
  ASSERT_EQ(text.substr(0, 5), L"old\r\n");
  EXPECT_TRUE(IsLine(text.substr(5), L"new"));
}

TEST_F(TrayLogTest, LongMessagesAreCutTo1039Characters) {
  MakeMarker();
  const std::wstring message(1500, L'x');
  TrayLog(Dir()).Write(message.c_str());
  EXPECT_TRUE(IsLine(ReadText(LogFile()), message.substr(0, 1039)));
}

TEST_F(TrayLogTest, FileHeldElsewhereDropsTheLineAtOnce) {
  MakeMarker();
  TrayLog log(Dir());
  log.Write(L"first");
  {
    test::HeldFile held(LogFile(), 30000);
    ASSERT_TRUE(held.held());
    const DWORD start = ::GetTickCount();
    log.Write(L"lost");
    EXPECT_LT(::GetTickCount() - start, 1000u);
  }
  // The holder may still be letting go: wait until the file can be read.
  std::wstring text;
  for (int i = 0; i < 100 && (text = ReadText(LogFile())) == L"<unreadable>"; ++i) ::Sleep(50);
  EXPECT_TRUE(IsLine(text, L"first"));
}

TEST_F(TrayLogTest, DirectoryTooLongForThePathsLeavesLoggingOff) {
  const std::wstring deep = Dir() + std::wstring(240, L'd') + L"\\";
  ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr));
  ASSERT_TRUE(test::WriteWholeFile(deep + L"debug.log", "", 0));
  TrayLog log(deep);
  EXPECT_FALSE(log.enabled());
}

TEST_F(TrayLogTest, InstanceLogsBesideTheProgram) {
  const test::ProgramCopy program(L"tray_log_probe.exe", dir_.path());
  ASSERT_TRUE(program.Run().finished);
  EXPECT_FALSE(test::FileExists(LogFile()));
  EXPECT_TRUE(test::FileExists(dir_ / L"log"));
  MakeMarker();
  ASSERT_TRUE(program.Run(L"1500").finished);
  EXPECT_TRUE(IsLine(ReadText(LogFile()), std::wstring(1039, L'm')));
}

}  // namespace
}  // namespace psp
