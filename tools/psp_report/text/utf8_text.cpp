#include "tools/psp_report/text/utf8_text.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>

namespace psp::tool {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Invisible characters that change how the text around them reads: marks
// and overrides of direction (U+202E makes "exe.evil" show as "live.exe"),
// line and paragraph separators, zero-width characters and the byte order
// mark.
bool IsHiddenFormat(char32_t c) {
  return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

bool ShownEscaped(char32_t c) { return IsControl(c) || IsHiddenFormat(c); }

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Calls emit for each code point, pairing surrogates and replacing lone ones.
template <typename Emit>
void ForEachCodePoint(std::u16string_view text, Emit&& emit) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      emit(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      emit(kReplacement);
    } else {
      emit(static_cast<char32_t>(c));
    }
  }
}

}  // namespace

void AppendEscaped(char32_t c, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachCodePoint(text, [&](char32_t c) { AppendUtf8(c, out); });
  return out;
}

std::string ToPrintableUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachCodePoint(text, [&](char32_t c) {
    if (ShownEscaped(c))
      AppendEscaped(c, out);
    else
      AppendUtf8(c, out);
  });
  return out;
}

std::string PrintableFromBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    size_t length = b0 < 0x80 ? 1 : b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3
                    : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    char32_t c = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t k = 1; k < length; ++k) {
      const auto b = i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0;
      if ((b & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid too.
    const bool valid = length != 0 && !(length == 3 && c < 0x800) && !(length == 4 && c < 0x10000) &&
                       !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
    if (!valid) {
      AppendUtf8(kReplacement, out);
      ++i;
      continue;
    }
    if (ShownEscaped(c))
      AppendEscaped(c, out);
    else
      AppendUtf8(c, out);
    i += length;
  }
  return out;
}

namespace {

constexpr char32_t kEmojiPresentation = 0xFE0F;
bool IsRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Calls visit(bytes, columns) for each grapheme cluster of valid UTF-8. A
// cluster is as wide as its widest code point; emoji presentation (U+FE0F)
// and a pair of regional indicators (a flag) make it two columns.
template <typename Visit>
void ForEachCluster(std::string_view utf8, Visit&& visit) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  const auto size = static_cast<utf8proc_ssize_t>(utf8.size());
  utf8proc_int32_t previous = -1;
  utf8proc_int32_t state = 0;
  utf8proc_ssize_t clusterStart = 0;
  size_t columns = 0;
  for (utf8proc_ssize_t at = 0; at < size;) {
    utf8proc_int32_t c = 0;
    utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &c);
    if (length <= 0) {  // not valid UTF-8 after all: one byte, one column
      length = 1;
      c = static_cast<utf8proc_int32_t>(kReplacement);
    }
    if (previous >= 0 && utf8proc_grapheme_break_stateful(previous, c, &state)) {
      visit(utf8.substr(static_cast<size_t>(clusterStart), static_cast<size_t>(at - clusterStart)), columns);
      clusterStart = at;
      columns = 0;
    }
    size_t width = static_cast<size_t>(std::max(0, utf8proc_charwidth(c)));
    if (c == kEmojiPresentation || (IsRegionalIndicator(static_cast<char32_t>(c)) && previous >= 0 &&
                                    IsRegionalIndicator(static_cast<char32_t>(previous)) && columns != 0))
      width = 2;
    columns = std::min<size_t>(2, std::max(columns, width));
    previous = c;
    at += length;
  }
  if (clusterStart < size) visit(utf8.substr(static_cast<size_t>(clusterStart)), columns);
}

}  // namespace

size_t DisplayWidth(std::string_view utf8) {
  size_t total = 0;
  ForEachCluster(utf8, [&](std::string_view, size_t columns) { total += columns; });
  return total;
}

std::string FitToWidth(std::string_view utf8, size_t columns) {
  if (DisplayWidth(utf8) <= columns) return std::string(utf8);
  if (columns == 0) return "";
  std::string out;
  size_t used = 0;
  bool full = false;
  ForEachCluster(utf8, [&](std::string_view cluster, size_t width) {
    if (full || used + width > columns - 1) {
      full = true;
      return;
    }
    out += cluster;
    used += width;
  });
  return out + "~";
}

std::string FitKeepingSuffix(std::string_view utf8, std::string_view suffix, size_t columns) {
  const size_t suffixWidth = DisplayWidth(suffix);
  if (suffix.empty() || !utf8.ends_with(suffix) || DisplayWidth(utf8) <= columns || columns < suffixWidth + 2)
    return FitToWidth(utf8, columns);
  return FitToWidth(utf8.substr(0, utf8.size() - suffix.size()), columns - suffixWidth) + std::string(suffix);
}

std::string PadToWidth(std::string_view utf8, size_t columns, Align align) {
  const size_t width = DisplayWidth(utf8);
  if (width >= columns) return std::string(utf8);
  const std::string fill(columns - width, ' ');
  return align == Align::kRight ? fill + std::string(utf8) : std::string(utf8) + fill;
}

}  // namespace psp::tool
