#include "locations/install_path_value.h"

namespace psp {
namespace {

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kErrorInvalidData = 13;

uint16_t CharAt(const uint8_t* data, size_t index) {
  // Registry strings are UTF-16 little endian.
  return static_cast<uint16_t>(data[2 * index] | (data[2 * index + 1] << 8));
}

}  // namespace

InstallPathCheck CheckInstallPathValue(uint32_t queryError, uint32_t type, const uint8_t* data,
                                       size_t bytes) {
  if (queryError != 0) return {queryError, 0};
  if (type != kRegSz && type != kRegExpandSz) return {kErrorInvalidData, 0};
  if (bytes == 0) return {0, 0};
  if (bytes > kInstallPathBytes || bytes % 2 != 0) return {kErrorInvalidData, 0};
  const size_t chars = bytes / 2;
  if (CharAt(data, chars - 1) != 0) return {kErrorInvalidData, 0};
  size_t length = 0;
  while (CharAt(data, length) != 0) ++length;
  return {0, length};
}

}  // namespace psp
