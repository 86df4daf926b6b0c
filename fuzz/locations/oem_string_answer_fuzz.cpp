// Any library answers, lengths, results and buffer contents from the input:
// the first call gets 260 characters, a retry comes only after a failed first
// call and gets the reported capacity plus one unless that is absurd, and the
// answer is the accepted call's text up to its first NUL, never past the buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "locations/oem_string_answer.h"

namespace {

struct Call {
  uintptr_t offered = 0;
  uintptr_t reported = 0;
  int32_t result = 0;
  std::u16string written;  // the whole buffer as the library left it
};

std::u16string UpToNul(const std::u16string& buffer) {
  const size_t nul = buffer.find(u'\0');
  return nul == std::u16string::npos ? buffer : buffer.substr(0, nul);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  auto take = [&](void* to, size_t n) {
    std::memset(to, 0, n);
    const size_t got = pos + n <= size ? n : size - pos;
    std::memcpy(to, data + pos, got);
    pos += got;
  };
  Call calls[2];
  int count = 0;
  auto library = [&](char16_t* buffer, uintptr_t* capacity) {
    if (count >= 2) std::abort();
    Call& call = calls[count++];
    call.offered = *capacity;
    uint16_t fill = 0;
    take(&call.result, sizeof call.result);
    take(&call.reported, sizeof call.reported);
    take(&fill, sizeof fill);
    // Writes stay inside what was offered; the content is arbitrary.
    for (uintptr_t i = 0; i < *capacity; ++i) {
      uint16_t c = 0;
      take(&c, sizeof c);
      buffer[i] = static_cast<char16_t>(c ^ fill);
    }
    call.written.assign(buffer, *capacity);
    *capacity = call.reported;
    return call.result;
  };
  std::u16string out = u"unchanged";
  const int32_t got = psp::RunOemStringQuery<char16_t>(library, out);

  if (count < 1 || calls[0].offered != psp::kOemFirstCapacity) std::abort();
  const Call* accepted = nullptr;
  if (calls[0].result != 0) {
    if (count != 1) std::abort();
    accepted = &calls[0];
  } else if (calls[0].reported >= psp::kOemRetryCapacityLimit) {
    if (count != 1) std::abort();
  } else {
    if (count != 2 || calls[1].offered != calls[0].reported + 1) std::abort();
    if (calls[1].result != 0) accepted = &calls[1];
  }
  if (got != (accepted ? 1 : 0)) std::abort();
  if (accepted ? out != UpToNul(accepted->written) : out != u"unchanged") std::abort();
  return 0;
}
