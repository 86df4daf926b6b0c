#include "tools/psp_report/text/text_match.h"

#include <gtest/gtest.h>

namespace psp::tool {
namespace {

TEST(TextMatch, FoldsCaseInEveryScript) {
  struct Case {
    const char* text;
    const char* needle;
    bool found;
  };
  const Case cases[] = {
      {"C:\\WINDOWS\\System32\\svchost.exe", "system32\\SVCHOST", true},
      {"\xCE\xA9MEGA.exe", "\xCF\x89mega", true},                 // ΩMEGA / ωmega
      {"STRASSE.exe", "stra\xC3\x9F" "e", true},                  // ß folds to ss
      {"\xD0\x9F\xD0\xA0\xD0\x9E\xD0\x93\xD0\xA0\xD0\x90\xD0\x9C\xD0\x9C\xD0\x90", "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3", true},  // ПРОГРАММА / прог
      {"caf\xC3\xA9.exe", "CAFE\xCC\x81", true},                  // composed / decomposed é
      {"caf\xC3\xA9.exe", "cafe.exe", false},                     // an accent is not case
      {"alpha", "beta", false},
      {"anything", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
    EXPECT_EQ(ContainsFolded(c.text, c.needle), c.found);
  }
}

TEST(TextMatch, BytesThatAreNotUtf8FoldTheirAsciiLetters) {
  EXPECT_EQ(FoldCase("AB\xFF" "C"), "ab\xFF" "c");
  EXPECT_EQ(FoldCase(".DAT"), ".dat");
}

TEST(TextMatch, RecordsMatchOnImagePathOrCommandLine) {
  report::ReportRecord r;
  r.imagePath = u"C:\\Program Files\\\u03A9mega\\\u03A9MEGA.EXE";
  r.commandLine = u"\u03C9mega.exe --Stra\u00DFe";
  EXPECT_TRUE(RecordMatches(r, "\u03C9MEGA.exe"));
  EXPECT_TRUE(RecordMatches(r, "--STRASSE"));
  EXPECT_TRUE(RecordMatches(r, "program files"));
  EXPECT_FALSE(RecordMatches(r, "alpha"));
}

}  // namespace
}  // namespace psp::tool
