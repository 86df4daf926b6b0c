#include "tools/psp_report/text/text_match.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

std::string FoldAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
  // ASCII folds to ASCII; most of what is searched is ASCII.
  if (IsAscii(utf8)) return FoldAscii(utf8);
  utf8proc_uint8_t* folded = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                   static_cast<utf8proc_ssize_t>(utf8.size()), &folded,
                   static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE | UTF8PROC_STABLE));
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(folded, &std::free);
  if (length < 0) return FoldAscii(utf8);
  return std::string(reinterpret_cast<const char*>(folded), static_cast<size_t>(length));
}

bool ContainsFolded(std::string_view text, std::string_view needle) {
  return FoldCase(text).find(FoldCase(needle)) != std::string::npos;
}

bool RecordMatches(const report::ReportRecord& r, std::string_view needle) {
  const std::string n = FoldCase(needle);
  return FoldCase(ToUtf8(r.imagePath)).find(n) != std::string::npos ||
         FoldCase(ToUtf8(r.commandLine)).find(n) != std::string::npos;
}

}  // namespace psp::tool
