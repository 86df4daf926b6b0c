#include "identity/md5.h"

#include <gtest/gtest.h>

#include <string>

#include "identity/id_text.h"

namespace psp {
namespace {

std::string Hex(const Md5Digest& digest) {
  std::wstring wide;
  AppendHex(wide, digest.data(), digest.size());
  return std::string(wide.begin(), wide.end());
}

std::string DigestOf(const std::string& text) {
  Md5 md5;
  md5.Update(text.data(), text.size());
  return Hex(md5.Final());
}

TEST(Md5Test, MatchesTheReferenceSuite) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(DigestOf(c.input), c.digest) << '"' << c.input << '"';
}

TEST(Md5Test, FortyBytesFedAsKeyThenBlock) {
  InstallKey key;
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  const AddressBlock block{0x52, 0x54, 0x00, 0x12, 0x34, 0x56, 0, 0};

  Md5 md5;
  md5.Update(key.data(), key.size());
  md5.Update(block.data(), block.size());
  EXPECT_EQ(Hex(md5.Final()), "35afff88988868791ffd9cb7165a485c");
}

// Every split of a message across two updates, around the 64-byte block and
// the 56-byte padding limit, gives the digest of the whole.
TEST(Md5Test, SplitUpdatesMatchOneUpdate) {
  std::string message;
  for (int i = 0; i < 130; ++i) message += static_cast<char>('a' + i % 26);
  for (size_t total : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 130u}) {
    const std::string whole = message.substr(0, total);
    const std::string expected = DigestOf(whole);
    for (size_t cut = 0; cut <= total; ++cut) {
      Md5 md5;
      md5.Update(whole.data(), cut);
      md5.Update(whole.data() + cut, total - cut);
      ASSERT_EQ(Hex(md5.Final()), expected) << total << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace psp
