#include "identity/id_text.h"

#include <gtest/gtest.h>

namespace psp {
namespace {

InstallKey CountingKey() {
  InstallKey key;
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  return key;
}

TEST(ComposeIdTest, DigestThenFixedSuffixAndAddressFlag) {
  const struct {
    AddressBlock block;
    const wchar_t* id;
  } cases[] = {
      {{0x52, 0x54, 0x00, 0x12, 0x34, 0x56, 0, 0}, L"35afff88988868791ffd9cb7165a485c00020011"},
      {{}, L"e1bae838e5248160502c3a78f4ae530c00020010"},
  };
  for (const auto& c : cases) {
    std::wstring id = L"left over";
    ComposeId(id, CountingKey(), c.block);
    EXPECT_EQ(id, c.id);
  }
}

TEST(AppendHexTest, EmptiesFirstAndWritesLowercasePairs) {
  const uint8_t bytes[] = {0x00, 0x0a, 0xAB, 0xff, 0x10};
  std::wstring out = L"xyz";
  AppendHex(out, bytes, sizeof bytes);
  EXPECT_EQ(out, L"000aabff10");
  AppendHex(out, bytes, 0);
  EXPECT_EQ(out, L"");
}

}  // namespace
}  // namespace psp
