#pragma once
// UTF-16 text from reports turned into UTF-8 that is always valid, and that
// text measured and cut in terminal columns.
#include <cstddef>
#include <string>
#include <string_view>

namespace psp::tool {

// Converts UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// Appends the six characters \uXXXX for a character of the Basic
// Multilingual Plane (a control or format character, in the texts here).
void AppendEscaped(char32_t c, std::string& out);

// As ToUtf8, but every control character (C0, DEL, C1) and every invisible
// character that changes how text reads (direction marks, overrides and
// isolates, U+061C, separators of lines and paragraphs, zero-width ones, the
// byte order mark) is written as the six characters \uXXXX, so terminals,
// CSV readers, XML parsers and people never see one raw.
std::string ToPrintableUtf8(std::u16string_view text);

// Bytes that should be UTF-8 (file names, arguments) made valid and printable
// as ToPrintableUtf8 does: each invalid byte becomes U+FFFD.
std::string PrintableFromBytes(std::string_view bytes);

// The columns a terminal gives valid UTF-8, one grapheme cluster at a time
// (utf8proc's widths): wide East Asian characters and emoji take two, a base
// with combining marks one, zero-width characters none.
size_t DisplayWidth(std::string_view utf8);

// Cuts valid UTF-8 to at most columns columns, between grapheme clusters, so
// an accent never loses its letter; a cut text ends in "~".
std::string FitToWidth(std::string_view utf8, size_t columns);

// As FitToWidth, but a text that ends in suffix keeps it whole when cut (a
// count such as " ×12" is worth more than the name's last letters), as long
// as the columns hold it and one more.
std::string FitKeepingSuffix(std::string_view utf8, std::string_view suffix, size_t columns);

enum class Align { kLeft, kRight };
// Fills valid UTF-8 with spaces to columns columns (text already as wide or
// wider stays as it is).
std::string PadToWidth(std::string_view utf8, size_t columns, Align align = Align::kLeft);

}  // namespace psp::tool
