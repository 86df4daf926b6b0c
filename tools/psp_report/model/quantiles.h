#pragma once
// Median and 90th percentile of a stream of values in bounded memory: exact
// while few, then binned so that each bin spans less than 0.4% of its values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/psp_report/text/text_kind.h"

namespace psp::tool {

// The nearest rank of q (in (0, 1]) among count values (count > 0), from 1
// to count: the smallest rank with at least q of all values at or below it.
uint64_t NearestRankOf(uint64_t count, double q);

class Quantiles {
 public:
  // Values kept exactly before switching to bins.
  static constexpr size_t kExactLimit = 1024;

  void Add(int64_t value);
  // Another's values, as if added here: the quantiles are the same whatever
  // the order in which values and parts came.
  void Merge(const Quantiles& other);
  uint64_t count() const { return count_; }
  // True once values are binned: quantiles are then the middles of bins.
  bool approximate() const { return binned_; }
  // Nearest rank: the smallest value with at least q of all values at or
  // below it (q in (0, 1]). Nothing when no value was added.
  std::optional<int64_t> At(double q) const;

 private:
  void SwitchToBins();
  void AddToBin(int64_t value, uint64_t n);

  uint64_t count_ = 0;
  bool binned_ = false;
  // Every value while exact.
  mutable std::vector<int64_t> exact_;
  // Once binned: counts of consecutive bins in value order, the first being
  // bin number firstBin_ (bins are numbered in value order, negative ones
  // below zero). Values of one measure lie in a few powers of two, so the
  // range stays a few thousand bins.
  std::vector<uint64_t> counts_;
  int64_t firstBin_ = 0;
};

// A quantile as the tables show it: "1234", "~1234" once binned, "n/a"
// (of its kind) when there are no values.
KindedText QuantileText(const Quantiles& q, double at);

}  // namespace psp::tool
