#pragma once
// MD5 message digest (RFC 1321), fed in pieces.
#include <array>
#include <cstddef>
#include <cstdint>

namespace psp {

using Md5Digest = std::array<uint8_t, 16>;

class Md5 {
 public:
  Md5();
  void Update(const void* data, size_t size);
  // Pads the message and returns its digest; the object is then spent.
  Md5Digest Final();

 private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t totalBytes_ = 0;
  uint8_t pending_[64];
  size_t pendingSize_ = 0;
};

}  // namespace psp
