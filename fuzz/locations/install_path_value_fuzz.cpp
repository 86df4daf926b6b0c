// Any registry answer: type, error and bytes come from the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "locations/install_path_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint32_t error = 0, type = 0;
  std::memcpy(&error, data, 4);
  std::memcpy(&type, data + 4, 4);
  error %= 300;  // mostly success, some real error codes
  if (error > 250) error = 0;
  const size_t bytes = size - 8 > psp::kInstallPathBytes ? psp::kInstallPathBytes : size - 8;
  const psp::InstallPathCheck check = psp::CheckInstallPathValue(error, type, data + 8, bytes);
  if (check.error == 0 && check.length * 2 + (bytes ? 2 : 0) > bytes) std::abort();
  return 0;
}
