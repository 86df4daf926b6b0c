#include "tools/psp_report/utf8_text.h"

#include <gtest/gtest.h>

namespace psp::tool {
namespace {

struct Utf16Case {
  const char* name;
  std::u16string in;
  std::string utf8;
  std::string printable;
};

TEST(Utf8Text, ConvertsAndReplacesUnpairedSurrogates) {
  const Utf16Case cases[] = {
      {"ascii", u"C:\\a.exe", "C:\\a.exe", "C:\\a.exe"},
      {"two and three bytes", u"caf\u00e9 \u20ac", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"lone high", std::u16string(u"a") + char16_t(0xD800) + u"b", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b"},
      {"high at end", std::u16string(u"a") + char16_t(0xDBFF), "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
      {"lone low", std::u16string(1, char16_t(0xDC00)) + u"x", "\xEF\xBF\xBDx", "\xEF\xBF\xBDx"},
      {"two highs then low", {char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00)},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"controls", std::u16string(u"a\x1b[0m\tb\n") + char16_t(0) + u"\x7f\x85",
       std::string("a\x1b[0m\tb\n") + '\0' + "\x7f\xC2\x85",
       "a\\u001b[0m\\u0009b\\u000a\\u0000\\u007f\\u0085"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(c.in), c.utf8) << c.name;
    EXPECT_EQ(ToPrintableUtf8(c.in), c.printable) << c.name;
  }
}

TEST(Utf8Text, BytesAreMadeValidAndPrintable) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain/r.dat", "plain/r.dat"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong\xC0\xAF", "overlong\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong3\xE0\x80\xAF", "overlong3\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate\xED\xA0\x80", "surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"esc\x1b]0;x\x07", "esc\\u001b]0;x\\u0007"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(PrintableFromBytes(in), want) << in;
}

TEST(Utf8Text, CutsOnCodePointsAndMarksTheCut) {
  EXPECT_EQ(CutToCodePoints("abcdef", 6), "abcdef");
  EXPECT_EQ(CutToCodePoints("abcdef", 4), "abc~");
  EXPECT_EQ(CutToCodePoints("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9~");
  EXPECT_EQ(CutToCodePoints("\xF0\x9F\x98\x80xyz", 2), "\xF0\x9F\x98\x80~");
  EXPECT_EQ(CountCodePoints("\xC3\xA9\xF0\x9F\x98\x80" "a"), 3u);
}

}  // namespace
}  // namespace psp::tool
