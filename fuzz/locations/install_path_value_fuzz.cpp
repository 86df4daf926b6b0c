// Any registry answer, type, error and bytes from the input: a value is
// accepted only as a string of whole characters ending in a NUL within the
// 520-byte buffer, and the length is that of its text up to the first NUL.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "locations/install_path_value.h"

namespace {

constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kErrorInvalidData = 13;

uint16_t CharAt(const uint8_t* data, size_t i) {
  return static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint32_t error = 0, type = 0;
  std::memcpy(&error, data, 4);
  std::memcpy(&type, data + 4, 4);
  error %= 300;  // mostly success, some real error codes
  if (error > 250) error = 0;
  type %= 16;    // every registry type, and a few beyond
  // The query never delivers more than the buffer; the bytes past it stay unread.
  const size_t bytes = size - 8 > psp::kInstallPathBytes ? psp::kInstallPathBytes : size - 8;
  const uint8_t* value = data + 8;
  const psp::InstallPathCheck check = psp::CheckInstallPathValue(error, type, value, bytes);

  if (error != 0) {
    if (check.error != error) std::abort();  // the query's own error passes through
    return 0;
  }
  const bool isString = type == kRegSz || type == kRegExpandSz;
  if (!isString && check.error != kErrorInvalidData) std::abort();
  if (check.error != 0) {
    if (check.length != 0) std::abort();
    // Refused only as a string of odd size or without its final NUL.
    if (isString && bytes % 2 == 0 && bytes != 0 && CharAt(value, bytes / 2 - 1) == 0) std::abort();
    return 0;
  }
  if (!isString) std::abort();
  if (bytes == 0) {
    if (check.length != 0) std::abort();
    return 0;
  }
  if (bytes % 2 != 0 || CharAt(value, bytes / 2 - 1) != 0) std::abort();
  size_t first = 0;
  while (CharAt(value, first) != 0) ++first;
  if (check.length != first || check.length * 2 + 2 > bytes) std::abort();
  return 0;
}
