#include "tools/psp_report/text_match.h"

#include "tools/psp_report/utf8_text.h"

namespace psp::tool {

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool RecordMatches(const report::ReportRecord& r, std::string_view needle) {
  const std::string n = FoldCase(needle);
  return FoldCase(ToUtf8(r.imagePath)).find(n) != std::string::npos ||
         FoldCase(ToUtf8(r.commandLine)).find(n) != std::string::npos;
}

}  // namespace psp::tool
