#include "tools/psp_report/text/utf8_text.h"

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
      // "exe.evil" behind a right-to-left override reads "live.exe".
      {"direction override", u"\u202eexe.evil", "\xE2\x80\xAE" "exe.evil", "\\u202eexe.evil"},
      {"format characters", u"a\u200e\u200f\u202a\u202d\u2066\u2069\u061c\u2028\u2029\u200b\ufeffb",
       ToUtf8(u"a\u200e\u200f\u202a\u202d\u2066\u2069\u061c\u2028\u2029\u200b\ufeffb"),
       "a\\u200e\\u200f\\u202a\\u202d\\u2066\\u2069\\u061c\\u2028\\u2029\\u200b\\ufeffb"},
      {"visible neighbours stay", u"\u2010\u2030\u2070", ToUtf8(u"\u2010\u2030\u2070"), ToUtf8(u"\u2010\u2030\u2070")},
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
      {"\xE2\x80\xAE" "exe.evil.dat", "\\u202eexe.evil.dat"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(PrintableFromBytes(in), want) << in;
}

// Columns as a terminal shows them: one per grapheme cluster, two for wide
// East Asian characters and emoji, none for what only joins or marks.
TEST(Utf8Text, DisplayWidthCountsColumnsOfGraphemeClusters) {
  const std::pair<const char*, size_t> cases[] = {
      {"", 0},
      {"svchost.exe", 11},
      {"\\u001b[0m", 9},                                // escaped controls are plain text
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6},    // 日本語
      {"\xED\x95\x9C\xEA\xB8\x80", 4},                // 한글
      {"e\xCC\x81", 1},                               // e + combining acute
      {"a\xCC\x81\xCC\xA3" "b", 2},                   // two marks on one letter
      {"\xF0\x9F\x98\x80", 2},                        // 😀
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2},        // 👍 with a skin tone
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 2},  // family (ZWJ)
      {"\xE2\x9D\xA4\xEF\xB8\x8F", 2},                // ❤ with emoji presentation
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2},        // flag: two regional indicators
      {"a\xE2\x80\x8B" "b", 2},                       // zero-width space
      {"\xEF\xBF\xBD", 1},                            // U+FFFD
  };
  for (const auto& [text, width] : cases) EXPECT_EQ(DisplayWidth(text), width) << text;
}

TEST(Utf8Text, FitsToColumnsBetweenClustersAndMarksTheCut) {
  struct Case {
    const char* text;
    size_t columns;
    const char* fitted;
  };
  const Case cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdef", 4, "abc~"},
      {"abcdef", 1, "~"},
      {"abcdef", 0, ""},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 5, "\xE6\x97\xA5\xE6\x9C\xAC~"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 4, "\xE6\x97\xA5~"},  // half a wide character is none
      {"e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 3, "e\xCC\x81" "e\xCC\x81" "e\xCC\x81"},
      {"e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 2, "e\xCC\x81~"},      // the accent stays with its letter
      {"\xF0\x9F\x98\x80xyz", 3, "\xF0\x9F\x98\x80~"},
      {"\xF0\x9F\x98\x80xyz", 2, "~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.columns));
    const std::string fitted = FitToWidth(c.text, c.columns);
    EXPECT_EQ(fitted, c.fitted);
    EXPECT_LE(DisplayWidth(fitted), c.columns);
  }
}

TEST(Utf8Text, PadsToColumnsNotCodePoints) {
  EXPECT_EQ(PadToWidth("\xE6\x97\xA5\xE6\x9C\xAC", 6, Align::kRight), "  \xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(PadToWidth("e\xCC\x81", 3), "e\xCC\x81  ");
  EXPECT_EQ(PadToWidth("\xF0\x9F\x98\x80", 3), "\xF0\x9F\x98\x80 ");
  EXPECT_EQ(PadToWidth("toolong", 3), "toolong");
}

}  // namespace
}  // namespace psp::tool
