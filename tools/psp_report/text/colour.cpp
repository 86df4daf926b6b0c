#include "tools/psp_report/text/colour.h"

namespace psp::tool {
namespace {

bool colorOutput = false;

}  // namespace

bool ColorWanted(ColorChoice choice, bool toTerminal, const char* noColor) {
  if (choice != ColorChoice::kAuto) return choice == ColorChoice::kAlways;
  return toTerminal && (noColor == nullptr || *noColor == '\0');
}

void SetColorOutput(bool on) { colorOutput = on; }
bool ColorOutput() { return colorOutput; }

std::string_view StyleOpen(Style style) {
  switch (style) {
    case Style::kStrong: return "\x1b[1m";
    case Style::kBad: return "\x1b[31m";
    case Style::kMuted: return "\x1b[2m";
    case Style::kPath: return "\x1b[36m";
    case Style::kNone: break;
  }
  return "";
}

Style StyleOf(TextKind kind) {
  switch (kind) {
    case TextKind::kFailure:
    case TextKind::kCannotBeRight: return Style::kBad;
    case TextKind::kNotAvailable:
    case TextKind::kAside: return Style::kMuted;
    case TextKind::kMoment: return Style::kStrong;
    case TextKind::kPath: return Style::kPath;
    case TextKind::kPlain: break;
  }
  return Style::kNone;
}

std::string Styled(std::string_view text, Style style) {
  if (!colorOutput || style == Style::kNone || text.empty()) return std::string(text);
  return std::string(StyleOpen(style)) + std::string(text) + std::string(kStyleClose);
}

}  // namespace psp::tool
