#pragma once
// Whether a registry read of "Install Path" is accepted as the install directory.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace psp {

inline constexpr uint32_t kInstallPathBytes = 520;  // 259 characters and the NUL

struct InstallPathCheck {
  uint32_t error = 0;  // 0: accepted; else the system error the read counts as
  size_t length = 0;   // characters of the accepted text, up to its first NUL
};

// queryError: the query's own result; type: the value's registry type;
// data/bytes: what the query delivered (bytes at most kInstallPathBytes).
InstallPathCheck CheckInstallPathValue(uint32_t queryError, uint32_t type, const uint8_t* data,
                                       size_t bytes);

// Whether an install directory names one place wherever the program is
// started: a drive letter with its root ("C:\", "C:/"), or a UNC or device
// path ("\\server\share", "\\?\C:\"). An empty value, "x\y", "C:x" and "\x"
// all lean on the current directory or drive, which at start-up may be the
// system's own: such a value is no install directory to work in.
template <typename Char>
constexpr bool IsAbsoluteInstallDir(std::basic_string_view<Char> dir) {
  const auto separator = [](Char c) { return c == Char('\\') || c == Char('/'); };
  const auto letter = [](Char c) {
    return (c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z'));
  };
  if (dir.size() >= 3 && letter(dir[0]) && dir[1] == Char(':') && separator(dir[2])) return true;
  return dir.size() >= 3 && separator(dir[0]) && separator(dir[1]) && !separator(dir[2]);
}

}  // namespace psp
