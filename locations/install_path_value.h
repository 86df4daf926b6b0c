#pragma once
// Whether a registry read of "Install Path" is accepted as the install directory.
#include <cstddef>
#include <cstdint>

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

}  // namespace psp
