#include "tools/psp_report/model/upload_copy_name.h"

#include <charconv>

namespace psp::tool {
namespace {

constexpr std::string_view kPrefix = "proc_startup_perf_";
constexpr size_t kIdLength = 40;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool EndsWithDat(std::string_view s) {
  if (s.size() < 4) return false;
  const std::string_view tail = s.substr(s.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'a' && (tail[3] | 0x20) == 't';
}

}  // namespace

std::optional<UploadCopyName> ParseUploadCopyName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.substr(0, kPrefix.size()) != kPrefix || !EndsWithDat(name)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  name.remove_suffix(4);
  if (name.size() < kIdLength + 2 || name[kIdLength] != '_') return std::nullopt;
  UploadCopyName out;
  out.machineId = std::string(name.substr(0, kIdLength));
  for (char c : out.machineId)
    if (!IsLowerHex(c)) return std::nullopt;
  // The counter is written with "%d" and is never negative: plain digits.
  const std::string_view number = name.substr(kIdLength + 1);
  if (number.size() > 10 || (number.size() > 1 && number[0] == '0')) return std::nullopt;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), out.uploadNumber);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return out;
}

}  // namespace psp::tool
