#include "locations/ini_text.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace psp {
namespace {

// The text as code units: bytes, or UTF-16LE units after the mark.
using Units = std::u16string;

constexpr char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }
constexpr bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

Units Trimmed(const Units& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool SameName(const Units& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

Units Widen(std::string_view ascii) { return Units(ascii.begin(), ascii.end()); }

// The section's name when the line is a section header, else nothing.
bool SectionName(const Units& line, Units& name) {
  const Units trimmed = Trimmed(line);
  if (trimmed.empty() || trimmed.front() != u'[') return false;
  const size_t close = trimmed.find(u']');
  name = Trimmed(trimmed.substr(1, close == Units::npos ? Units::npos : close - 1));
  return true;
}

bool KeyName(const Units& line, Units& name) {
  const size_t equals = line.find(u'=');
  if (equals == Units::npos) return false;
  name = Trimmed(line.substr(0, equals));
  return true;
}

}  // namespace

std::string SetIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                        std::string_view value) {
  const bool wide = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                    static_cast<unsigned char>(bytes[1]) == 0xFE;
  Units text;
  if (wide) {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
  } else {
    for (char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  }

  // Lines with their ends kept, so that what is not changed stays byte for byte.
  std::vector<Units> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find(u'\n', start);
    const size_t next = end == Units::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  const Units entry = Widen(key) + u'=' + Widen(value);
  const auto endsLine = [](const Units& line) { return !line.empty() && line.back() == u'\n'; };
  const auto body = [](const Units& line) {
    Units b = line;
    while (!b.empty() && (b.back() == u'\n' || b.back() == u'\r')) b.pop_back();
    return b;
  };

  size_t sectionAt = lines.size();
  Units name;
  for (size_t i = 0; i < lines.size(); ++i)
    if (SectionName(lines[i], name) && SameName(name, section)) {
      sectionAt = i;
      break;
    }
  if (sectionAt == lines.size()) {
    if (!lines.empty() && !endsLine(lines.back())) lines.back() += u"\r\n";
    lines.push_back(u'[' + Widen(section) + u"]\r\n");
    lines.push_back(entry + u"\r\n");
  } else {
    size_t lastFilled = sectionAt;
    bool replaced = false;
    for (size_t i = sectionAt + 1; i < lines.size(); ++i) {
      if (SectionName(lines[i], name)) break;
      Units lineKey;
      if (KeyName(lines[i], lineKey) && SameName(lineKey, key)) {
        const Units ending = lines[i].substr(body(lines[i]).size());
        lines[i] = entry + ending;
        replaced = true;
        break;
      }
      if (!Trimmed(body(lines[i])).empty()) lastFilled = i;
    }
    if (!replaced) {
      if (!endsLine(lines[lastFilled])) lines[lastFilled] += u"\r\n";
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastFilled) + 1, entry + u"\r\n");
    }
  }

  std::string out;
  if (wide) out = "\xFF\xFE";
  for (const Units& line : lines)
    for (char16_t c : line) {
      if (wide) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
      } else {
        out += static_cast<char>(c);
      }
    }
  return out;
}

}  // namespace psp
