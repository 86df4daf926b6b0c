#pragma once
// Median and 90th percentile of a stream of values in bounded memory: exact
// while few, then binned so that each bin spans less than 0.4% of its values.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace psp::tool {

class Quantiles {
 public:
  // Values kept exactly before switching to bins.
  static constexpr size_t kExactLimit = 1024;

  void Add(int64_t value);
  uint64_t count() const { return count_; }
  // True once values are binned: quantiles are then the middles of bins.
  bool approximate() const { return !bins_.empty(); }
  // Nearest rank: the smallest value with at least q of all values at or
  // below it (q in (0, 1]). Nothing when no value was added.
  std::optional<int64_t> At(double q) const;

 private:
  void AddToBins(int64_t value, uint64_t times);

  uint64_t count_ = 0;
  mutable std::vector<int64_t> exact_;  // sorted on demand
  mutable bool sorted_ = true;
  std::map<int64_t, uint64_t> bins_;  // bin's lowest value -> count
};

}  // namespace psp::tool
