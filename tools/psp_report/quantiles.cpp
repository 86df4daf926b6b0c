#include "tools/psp_report/quantiles.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace psp::tool {
namespace {

// Magnitudes below 2^kSubBits fall into bins of width 1; above, each power of
// two is cut into 2^(kSubBits-1) bins.
constexpr int kSubBits = 9;

uint64_t BinWidth(uint64_t magnitude) {
  if (magnitude < (uint64_t{1} << kSubBits)) return 1;
  const int shift = std::bit_width(magnitude) - kSubBits;
  return uint64_t{1} << shift;
}

uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

int64_t Signed(uint64_t magnitude, bool negative) {
  if (!negative) return static_cast<int64_t>(std::min<uint64_t>(magnitude, INT64_MAX));
  return magnitude >= (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude);
}

// The bin's key is its value nearest zero, so keys order like their values.
int64_t BinKey(int64_t v) {
  const uint64_t m = Magnitude(v);
  const uint64_t w = BinWidth(m);
  return Signed(m / w * w, v < 0);
}

int64_t BinMiddle(int64_t key) {
  const uint64_t m = Magnitude(key);
  const uint64_t w = BinWidth(m);
  if (w == 1) return key;
  return Signed(m + w / 2, key < 0);
}

}  // namespace

void Quantiles::Add(int64_t value) {
  ++count_;
  if (bins_.empty() && exact_.size() < kExactLimit) {
    if (!exact_.empty() && value < exact_.back()) sorted_ = false;
    exact_.push_back(value);
    return;
  }
  if (bins_.empty()) {
    for (int64_t v : exact_) AddToBins(v, 1);
    exact_.clear();
    exact_.shrink_to_fit();
  }
  AddToBins(value, 1);
}

void Quantiles::AddToBins(int64_t value, uint64_t times) { bins_[BinKey(value)] += times; }

std::optional<int64_t> Quantiles::At(double q) const {
  if (count_ == 0) return std::nullopt;
  const auto rank = std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(q * static_cast<double>(count_))));
  if (bins_.empty()) {
    if (!sorted_) {
      std::sort(exact_.begin(), exact_.end());
      sorted_ = true;
    }
    return exact_[std::min<uint64_t>(rank, exact_.size()) - 1];
  }
  uint64_t seen = 0;
  for (const auto& [key, n] : bins_) {
    seen += n;
    if (seen >= rank) return BinMiddle(key);
  }
  return BinMiddle(bins_.rbegin()->first);
}

}  // namespace psp::tool
