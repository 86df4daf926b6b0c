#pragma once
// The fixed rules of the upload decision, apart from the calls that feed them.
#include <cstdint>

namespace psp {

// A run is sampled when its draw (0..32767) is below this: about one in ten.
inline constexpr int kSampleThreshold = 3277;

// Uploads happen while the per-installation counter is 0 or 1.
inline constexpr bool IsUploadCountOpen(int32_t n) { return n >= 0 && n < 2; }

// The first value the runtime's generator yields after seeding with seed:
// state = seed * 214013 + 2531011 (mod 2^32), value = (state >> 16) & 0x7FFF.
inline constexpr int FirstDrawAfterSeed(uint32_t seed) {
  return static_cast<int>(((seed * 214013u + 2531011u) >> 16) & 0x7FFFu);
}

}  // namespace psp
