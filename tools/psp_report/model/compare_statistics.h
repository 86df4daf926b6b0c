#pragma once
// How far a median moved between two groups of reports, and how sure that
// is: a percentile bootstrap over reports with a fixed seed, so the same
// input gives the same interval on every run and platform.
#include <cstdint>
#include <span>
#include <vector>

namespace psp::tool {

// The nearest-rank quantile (q in (0, 1]): the smallest value with at least
// q of all values at or below it; summary's p50 and p90 and SQL's
// quantile_disc agree with it. values must not be empty; they are reordered.
int64_t NearestRank(std::vector<int64_t>& values, double q);

struct ShiftEstimate {
  int64_t aMedian = 0;
  int64_t bMedian = 0;
  int64_t shift = 0;  // bMedian - aMedian
  int64_t low = 0;    // the 95% interval of the shift
  int64_t high = 0;
  bool ExcludesZero() const { return low > 0 || high < 0; }
};

// One value per report in each group (neither empty). Each resample draws as
// many reports as the group has, with replacement, from each group apart;
// the result depends on the values and the seed, not on their order.
ShiftEstimate BootstrapShift(std::span<const int64_t> a, std::span<const int64_t> b, uint32_t resamples,
                             uint64_t seed);

}  // namespace psp::tool
