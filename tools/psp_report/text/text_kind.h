#pragma once
// What a text for people is, beside the text: each output shows the kind in
// its own way (a terminal by colour, a page by class), so no output ever
// reads a text back to guess what it was.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace psp::tool {

enum class TextKind {
  kPlain,
  kFailure,       // a failure stage, a failed collection
  kNotAvailable,  // a value that was not taken
  kCannotBeRight,  // a measure shown with " !": a negative start or CPU time, a start after the collection
  kMoment,        // the headline's answer: desktop, settled
  kPath,          // the path to the desktop and its waits
  kAside,         // said for completeness: the collector's own record
};

struct KindedText {
  std::string text;
  TextKind kind = TextKind::kPlain;
};

// The kind as the pages' data and classes name it: "" for plain, "failure",
// "na", "cannot-be-right", "moment", "path", "aside".
std::string_view KindName(TextKind kind);

// A number, or "n/a" of its kind when there is none.
KindedText NumberOrNotAvailable(const std::optional<int64_t>& v);
// format's text of the value, or "n/a" of its kind when there is none.
KindedText TextOrNotAvailable(const std::optional<uint64_t>& v, std::string (*format)(uint64_t));

}  // namespace psp::tool
