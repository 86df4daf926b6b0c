#include "identity/id_text.h"

#include "identity/md5.h"

namespace psp {
namespace {

constexpr wchar_t kHexDigits[] = L"0123456789abcdef";

void AppendHex4(std::wstring& out, unsigned value) {
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

}  // namespace

void AppendHex(std::wstring& out, const uint8_t* bytes, size_t count) {
  out.clear();
  for (size_t i = 0; i < count; ++i) {
    out += kHexDigits[bytes[i] >> 4];
    out += kHexDigits[bytes[i] & 0xF];
  }
}

void ComposeId(std::wstring& out, const InstallKey& key, const AddressBlock& block) {
  Md5 md5;
  md5.Update(key.data(), key.size());
  md5.Update(block.data(), block.size());
  const Md5Digest digest = md5.Final();

  AppendHex(out, digest.data(), digest.size());
  AppendHex4(out, 2);
  out += L"00";
  out += L"1";
  out += IsZeroAddress(block) ? L"0" : L"1";
}

}  // namespace psp
