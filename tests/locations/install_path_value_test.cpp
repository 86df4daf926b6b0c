#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locations/install_path_value.h"

namespace psp {
namespace {

constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegDword = 4;
constexpr uint32_t kMoreData = 234, kInvalidData = 13, kFileNotFound = 2;

std::vector<uint8_t> Utf16(const std::u16string& text, bool terminator = true) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminator) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

struct Case {
  const char* name;
  uint32_t queryError;
  uint32_t type;
  std::vector<uint8_t> data;
  uint32_t error;
  size_t length;
};

TEST(InstallPathValue, AcceptsOnlyTerminatedStringsOfTheTwoTypes) {
  std::vector<uint8_t> oddBytes = Utf16(u"C:\\x");
  oddBytes.push_back(0);
  const Case cases[] = {
      {"plain", 0, kRegSz, Utf16(u"C:\\Tovin"), 0, 8},
      {"trailing backslash kept", 0, kRegSz, Utf16(u"C:\\Tovin\\"), 0, 9},
      {"expand type taken as it is", 0, kRegExpandSz, Utf16(u"%TEMP%\\x"), 0, 8},
      {"empty data", 0, kRegSz, {}, 0, 0},
      {"only the terminator", 0, kRegSz, Utf16(u""), 0, 0},
      {"259 characters fill the buffer", 0, kRegSz, Utf16(std::u16string(259, u'a')), 0, 259},
      {"text up to an inner NUL", 0, kRegSz, Utf16(std::u16string(u"ab\0cd", 5)), 0, 2},
      {"dword", 0, kRegDword, {1, 0, 0, 0}, kInvalidData, 0},
      {"no terminator", 0, kRegSz, Utf16(u"C:\\x", false), kInvalidData, 0},
      {"odd byte count", 0, kRegSz, oddBytes, kInvalidData, 0},
      {"too long for the buffer", kMoreData, kRegSz, {}, kMoreData, 0},
      {"missing value", kFileNotFound, 0, {}, kFileNotFound, 0},
  };
  for (const Case& c : cases) {
    const InstallPathCheck check =
        CheckInstallPathValue(c.queryError, c.type, c.data.data(), c.data.size());
    EXPECT_EQ(check.error, c.error) << c.name;
    EXPECT_EQ(check.length, c.length) << c.name;
  }
}

TEST(InstallPathValue, MoreBytesThanTheBufferHoldsAreRefused) {
  const std::vector<uint8_t> data = Utf16(std::u16string(260, u'a'));
  EXPECT_EQ(CheckInstallPathValue(0, kRegSz, data.data(), data.size()).error, kInvalidData);
}

TEST(InstallPathValue, OnlyAbsolutePathsAreInstallDirectories) {
  const struct {
    std::u16string_view dir;
    bool absolute;
  } cases[] = {
      {u"C:\\Tovin", true},
      {u"c:/Tovin", true},
      {u"C:\\", true},
      {u"\\\\server\\share", true},
      {u"\\\\?\\C:\\x", true},
      {u"", false},
      {u"x\\y", false},
      {u"Tovin", false},
      {u"C:", false},
      {u"C:Tovin", false},
      {u"\\Tovin", false},
      {u"/Tovin", false},
      {u"\\\\\\x", false},
      {u"1:\\x", false},
      {u"%SystemRoot%\\T", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAbsoluteInstallDir(c.dir), c.absolute)
        << std::string(c.dir.begin(), c.dir.end());
  }
}

}  // namespace
}  // namespace psp
