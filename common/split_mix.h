#pragma once
// A small, fast pseudo-random sequence (SplitMix64) that gives the same
// numbers on every platform and compiler, for generated test data and for
// resampling whose output must be reproducible.
#include <cstdint>

namespace psp {

class SplitMix64 {
 public:
  explicit SplitMix64(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number below n (0 for n = 0), by multiply and shift: the bias is below
  // n / 2^64, far too small to matter here.
  uint64_t Below(uint64_t n) {
    return static_cast<uint64_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
  }

 private:
  uint64_t state_;
};

}  // namespace psp
