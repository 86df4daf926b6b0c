#pragma once
// The names a report file is renamed to while its own name is freed for a
// new report (the report's name, then ".<pid>-<tick>-<count>.old", the three
// numbers in lowercase hexadecimal), and how a later run recognises one
// that a run killed in between left behind. Portable, so that host tests
// reach the pattern.
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

namespace psp {

inline std::wstring AsideNameOf(const std::wstring& name, uint32_t processId, uint32_t tick,
                                uint32_t count) {
  wchar_t suffix[64];
  std::swprintf(suffix, 64, L".%x-%x-%x.old", processId, tick, count);
  return name + suffix;
}

// Whether entry is an aside name of `name` (letter case ignored, as the
// file system ignores it): name, a dot, three hexadecimal numbers of one to
// eight digits joined by "-", and ".old".
inline bool IsAsideNameOf(std::wstring_view entry, std::wstring_view name) {
  const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; };
  const auto same = [&lower](std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (lower(a[i]) != lower(b[i])) return false;
    return true;
  };
  const auto hex = [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
  };
  constexpr std::wstring_view kEnd = L".old";
  if (entry.size() < name.size() + 1 + kEnd.size() || !same(entry.substr(0, name.size()), name) ||
      entry[name.size()] != L'.' || !same(entry.substr(entry.size() - kEnd.size()), kEnd))
    return false;
  std::wstring_view numbers = entry.substr(name.size() + 1, entry.size() - name.size() - 1 - kEnd.size());
  for (int field = 0; field < 3; ++field) {
    size_t digits = 0;
    while (digits < numbers.size() && hex(numbers[digits])) ++digits;
    if (digits == 0 || digits > 8) return false;
    numbers.remove_prefix(digits);
    if (field < 2) {
      if (numbers.empty() || numbers.front() != L'-') return false;
      numbers.remove_prefix(1);
    }
  }
  return numbers.empty();
}

}  // namespace psp
