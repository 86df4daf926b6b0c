// Any library answers: lengths, results and buffer contents come from the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "locations/oem_string_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  auto take = [&](void* to, size_t n) {
    std::memset(to, 0, n);
    const size_t got = pos + n <= size ? n : size - pos;
    std::memcpy(to, data + pos, got);
    pos += got;
  };
  uintptr_t offered[2] = {};
  int calls = 0;
  auto library = [&](char16_t* buffer, uintptr_t* capacity) {
    offered[calls++] = *capacity;
    int32_t result = 0;
    uintptr_t reported = 0;
    uint16_t fill = 0;
    take(&result, sizeof result);
    take(&reported, sizeof reported);
    take(&fill, sizeof fill);
    // Writes stay inside what was offered; the content is arbitrary.
    for (uintptr_t i = 0; i < *capacity; ++i) {
      uint16_t c = 0;
      take(&c, sizeof c);
      buffer[i] = static_cast<char16_t>(c ^ fill);
    }
    *capacity = reported;
    return result;
  };
  std::u16string out = u"unchanged";
  const int32_t got = psp::RunOemStringQuery<char16_t>(library, out);
  if (calls < 1 || calls > 2 || offered[0] != psp::kOemFirstCapacity) std::abort();
  if (got == 0 && out != u"unchanged") std::abort();
  if (got == 1 && out.size() > (calls == 1 ? offered[0] : offered[1])) std::abort();
  return 0;
}
