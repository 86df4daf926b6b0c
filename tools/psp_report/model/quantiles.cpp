#include "tools/psp_report/model/quantiles.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tools/psp_report/model/saturating.h"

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

uint64_t NearestRankOf(uint64_t count, double q) {
  const auto rank = static_cast<uint64_t>(std::ceil(q * static_cast<double>(count)));
  return std::clamp<uint64_t>(rank, 1, count);
}

void Quantiles::Add(int64_t value) {
  ++count_;
  pending_.push_back(value);
  if (pending_.size() > (binned_ ? kBinnedBatch : kExactLimit)) {
    binned_ = true;
    Flush();
  }
}

void Quantiles::Flush() const {
  if (!binned_ || pending_.empty()) return;
  for (int64_t& v : pending_) v = BinKey(v);
  std::sort(pending_.begin(), pending_.end());
  std::vector<std::pair<int64_t, uint64_t>> merged;
  merged.reserve(bins_.size() + pending_.size());
  auto add = [&](int64_t key, uint64_t n) {
    if (!merged.empty() && merged.back().first == key)
      merged.back().second += n;
    else
      merged.emplace_back(key, n);
  };
  size_t b = 0;
  for (int64_t key : pending_) {
    while (b < bins_.size() && bins_[b].first < key) add(bins_[b].first, bins_[b].second), ++b;
    add(key, 1);
  }
  for (; b < bins_.size(); ++b) add(bins_[b].first, bins_[b].second);
  bins_ = std::move(merged);
  bins_.shrink_to_fit();
  pending_.clear();
  // The exact values' room is not needed again: later batches are small.
  if (pending_.capacity() > kBinnedBatch + 1) pending_.shrink_to_fit();
}

std::optional<int64_t> Quantiles::At(double q) const {
  if (count_ == 0) return std::nullopt;
  const uint64_t rank = NearestRankOf(count_, q);
  if (!binned_) {
    std::sort(pending_.begin(), pending_.end());
    return pending_[rank - 1];
  }
  Flush();
  uint64_t seen = 0;
  for (const auto& [key, n] : bins_) {
    seen += n;
    if (seen >= rank) return BinMiddle(key);
  }
  return BinMiddle(bins_.back().first);
}

std::string QuantileText(const Quantiles& q, double at) {
  const auto v = q.At(at);
  if (!v) return "n/a";
  return (q.approximate() ? "~" : "") + std::to_string(*v);
}

}  // namespace psp::tool
