#include "tools/psp_report/text/text_kind.h"

#include "tools/psp_report/text/value_text.h"

namespace psp::tool {

std::string_view KindName(TextKind kind) {
  switch (kind) {
    case TextKind::kFailure: return "failure";
    case TextKind::kNotAvailable: return "na";
    case TextKind::kCannotBeRight: return "cannot-be-right";
    case TextKind::kMoment: return "moment";
    case TextKind::kPath: return "path";
    case TextKind::kAside: return "aside";
    case TextKind::kPlain: break;
  }
  return "";
}

KindedText NumberOrNotAvailable(const std::optional<int64_t>& v) {
  if (!v) return {std::string(kNotAvailable), TextKind::kNotAvailable};
  return {std::to_string(*v)};
}

KindedText TextOrNotAvailable(const std::optional<uint64_t>& v, std::string (*format)(uint64_t)) {
  if (!v) return {std::string(kNotAvailable), TextKind::kNotAvailable};
  return {format(*v)};
}

}  // namespace psp::tool
