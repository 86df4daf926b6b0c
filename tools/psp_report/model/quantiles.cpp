#include "tools/psp_report/model/quantiles.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tools/psp_report/model/saturating.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

// Magnitudes below 2^kSubBits fall into bins of width 1; above, each power of
// two is cut into 2^(kSubBits-1) bins.
constexpr int kSubBits = 9;
constexpr uint64_t kUnitBins = uint64_t{1} << kSubBits;        // 512
constexpr uint64_t kBinsPerPower = uint64_t{1} << (kSubBits - 1);  // 256

int64_t Signed(uint64_t magnitude, bool negative) {
  if (!negative) return static_cast<int64_t>(std::min<uint64_t>(magnitude, INT64_MAX));
  return magnitude >= (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude);
}

// The bin of a magnitude, counted from 0 in magnitude order.
uint64_t MagnitudeBin(uint64_t m) {
  if (m < kUnitBins) return m;
  const int shift = std::bit_width(m) - kSubBits;
  return kUnitBins + static_cast<uint64_t>(shift - 1) * kBinsPerPower + ((m >> shift) - kBinsPerPower);
}

// The bin of a value, in value order: negative values below zero.
int64_t BinOf(int64_t v) {
  const auto bin = static_cast<int64_t>(MagnitudeBin(Magnitude(v)));
  return v < 0 ? -1 - bin : bin;
}

// The middle of a bin: its value nearest zero plus half its width.
int64_t BinMiddle(int64_t bin) {
  const bool negative = bin < 0;
  const auto b = static_cast<uint64_t>(negative ? -1 - bin : bin);
  if (b < kUnitBins) return Signed(b, negative);
  const uint64_t shift = (b - kUnitBins) / kBinsPerPower + 1;
  const uint64_t low = ((b - kUnitBins) % kBinsPerPower + kBinsPerPower) << shift;
  return Signed(low + (uint64_t{1} << shift) / 2, negative);
}

}  // namespace

uint64_t NearestRankOf(uint64_t count, double q) {
  const auto rank = static_cast<uint64_t>(std::ceil(q * static_cast<double>(count)));
  return std::clamp<uint64_t>(rank, 1, count);
}

void Quantiles::Add(int64_t value) {
  ++count_;
  if (binned_) return AddToBin(value, 1);
  exact_.push_back(value);
  if (exact_.size() > kExactLimit) SwitchToBins();
}

void Quantiles::Merge(const Quantiles& other) {
  count_ += other.count_;
  if (!binned_ && !other.binned_ && exact_.size() + other.exact_.size() <= kExactLimit) {
    exact_.insert(exact_.end(), other.exact_.begin(), other.exact_.end());
    return;
  }
  if (!binned_) SwitchToBins();
  for (int64_t v : other.exact_) AddToBin(v, 1);
  for (size_t i = 0; i < other.counts_.size(); ++i)
    if (other.counts_[i] != 0) AddToBin(BinMiddle(other.firstBin_ + static_cast<int64_t>(i)), other.counts_[i]);
}

void Quantiles::SwitchToBins() {
  binned_ = true;
  for (int64_t v : exact_) AddToBin(v, 1);
  exact_.clear();
  exact_.shrink_to_fit();
}

void Quantiles::AddToBin(int64_t value, uint64_t n) {
  const int64_t bin = BinOf(value);
  if (counts_.empty()) {
    firstBin_ = bin;
    counts_.assign(1, 0);
  } else if (bin < firstBin_) {
    counts_.insert(counts_.begin(), static_cast<size_t>(firstBin_ - bin), 0);
    firstBin_ = bin;
  } else if (bin - firstBin_ >= static_cast<int64_t>(counts_.size())) {
    counts_.resize(static_cast<size_t>(bin - firstBin_) + 1, 0);
  }
  counts_[static_cast<size_t>(bin - firstBin_)] += n;
}

std::optional<int64_t> Quantiles::At(double q) const {
  if (count_ == 0) return std::nullopt;
  const uint64_t rank = NearestRankOf(count_, q);
  if (!binned_) {
    std::sort(exact_.begin(), exact_.end());
    return exact_[rank - 1];
  }
  uint64_t seen = 0;
  for (size_t i = 0; i < counts_.size(); ++i)
    if ((seen += counts_[i]) >= rank) return BinMiddle(firstBin_ + static_cast<int64_t>(i));
  return BinMiddle(firstBin_ + static_cast<int64_t>(counts_.size()) - 1);
}

KindedText QuantileText(const Quantiles& q, double at) {
  const auto v = q.At(at);
  if (!v) return NumberOrNotAvailable(v);
  return {ApproximateText(v, q.approximate())};
}

}  // namespace psp::tool
