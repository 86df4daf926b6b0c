#pragma once
// Conversions between the strings tests meet: the Windows side's UTF-16
// (std::wstring), the report reader's (std::u16string) and UTF-8 for output
// and failure messages.
#include <string>
#include <string_view>

namespace psp::test {

std::string Utf8(std::wstring_view text);
std::string Utf8(std::u16string_view text);
std::wstring FromUtf8(std::string_view text);

// Both are UTF-16 on Windows: the same code units.
std::wstring Widen(std::u16string_view text);
std::u16string ToU16(std::wstring_view text);

}  // namespace psp::test
