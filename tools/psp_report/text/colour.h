#pragma once
// Colour for terminals: on where it helps the eye (the path to the desktop,
// failures, n/a), off when the output is not a terminal, chosen by
// --color=auto|always|never and the NO_COLOR convention (set and not empty:
// no colour, unless asked for with always).
#include <string>
#include <string_view>

#include "tools/psp_report/text/text_kind.h"

namespace psp::tool {

enum class ColorChoice { kAuto, kAlways, kNever };

// Whether to colour: always and never decide alone; auto colours a terminal
// when NO_COLOR (noColor, null when unset) is unset or empty.
bool ColorWanted(ColorChoice choice, bool toTerminal, const char* noColor);

// Whether the tool's output for people is coloured; off until the command
// line says otherwise.
void SetColorOutput(bool on);
bool ColorOutput();

enum class Style { kNone, kStrong, kBad, kMuted, kPath };

// The escape sequences that open a style, and the one that closes any.
std::string_view StyleOpen(Style style);
inline constexpr std::string_view kStyleClose = "\x1b[0m";

// How a terminal shows each kind of text: failures and measures that cannot be right bad,
// n/a and asides muted, the headline's moments strong, its path as the path.
Style StyleOf(TextKind kind);

// text in the style when colour is on, else text as it is.
std::string Styled(std::string_view text, Style style);

}  // namespace psp::tool
