#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locations/profile_file.h"
#include "tests/support/test_support.h"

namespace psp {
namespace {

constexpr wchar_t kSection[] = L"proc_startup_perf";

std::string Text(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  test::ReadWholeFile(path, bytes);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::wstring& path, const std::string& text) {
  ASSERT_TRUE(test::WriteWholeFile(path, text.data(), text.size()));
}

TEST(ProfileFile, MissingFileReadsMinusOne) {
  test::TempDir tmp;
  ProfileFile file(tmp / L"msg.ini");
  EXPECT_FALSE(file.exists());
  EXPECT_EQ(file.ReadInt(kSection, L"disable"), -1);
}

TEST(ProfileFile, ReadsWhatTheKeyStartsWith) {
  test::TempDir tmp;
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"1", 1}, {"42abc", 42}, {"abc", 0}, {"-5", -5}};
  for (const auto& c : cases) {
    WriteText(tmp / L"msg.ini", std::string("[other]\r\ndisable=9\r\n[proc_startup_perf]\r\ndisable=") +
                                    c.text + "\r\n");
    ProfileFile file(tmp / L"msg.ini");
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.ReadInt(kSection, L"disable"), c.value) << c.text;
  }
}

TEST(ProfileFile, CounterWrittenIntoANewFileReadsBack) {
  test::TempDir tmp;
  ProfileFile file(tmp / L"tvntray.ini");
  EXPECT_FALSE(file.exists());
  EXPECT_EQ(file.WriteInt(kSection, L"seq_num", 1), 0);
  EXPECT_EQ(ProfileFile(tmp / L"tvntray.ini").ReadInt(kSection, L"seq_num"), 1);
  const std::string text = Text(tmp / L"tvntray.ini");
  EXPECT_NE(text.find("[proc_startup_perf]"), std::string::npos) << text;
  EXPECT_NE(text.find("seq_num=1"), std::string::npos) << text;
}

TEST(ProfileFile, WritingKeepsTheFilesOtherKeys) {
  test::TempDir tmp;
  WriteText(tmp / L"tvntray.ini", "[proc_startup_perf]\r\nkeep=3\r\nseq_num=1\r\n[x]\r\ny=2\r\n");
  ProfileFile file(tmp / L"tvntray.ini");
  EXPECT_EQ(file.WriteInt(kSection, L"seq_num", -12), 0);
  EXPECT_EQ(file.ReadInt(kSection, L"keep"), 3);
  EXPECT_EQ(file.ReadInt(kSection, L"seq_num"), -12);
  EXPECT_EQ(file.ReadInt(L"x", L"y"), 2);
}

TEST(ProfileFile, WriteIntoAMissingDirectoryFailsAndCreatesNothing) {
  test::TempDir tmp;
  ProfileFile file(tmp / L"Cfg\\tvntray.ini");
  EXPECT_EQ(file.WriteInt(kSection, L"seq_num", 1), kProfileWriteFailed);
  EXPECT_FALSE(test::FileExists(tmp / L"Cfg"));
}

}  // namespace
}  // namespace psp
