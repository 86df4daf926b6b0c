#pragma once
// UTF-16 text from reports turned into UTF-8 that is always valid.
#include <string>
#include <string_view>

namespace psp::tool {

// Converts UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// As ToUtf8, but every control character (C0, DEL, C1) is written as the six
// characters \u00XX, so terminals, CSV readers and XML parsers never see one.
std::string ToPrintableUtf8(std::u16string_view text);

// Bytes that should be UTF-8 (file names, arguments) made valid and printable
// as ToPrintableUtf8 does: each invalid byte becomes U+FFFD.
std::string PrintableFromBytes(std::string_view bytes);

// The number of code points in valid UTF-8 (what a terminal shows as columns,
// near enough for cutting lines).
size_t CountCodePoints(std::string_view utf8);

// Cuts valid UTF-8 to at most maxPoints code points; a cut line ends in "~".
std::string CutToCodePoints(std::string_view utf8, size_t maxPoints);

}  // namespace psp::tool
