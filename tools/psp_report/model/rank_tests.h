#pragma once
// Rank tests of a location shift between two groups, valid at every size:
// exact p-values for small groups (ties counted as they fall), the normal
// approximation with its tie correction for larger ones, never resampling,
// so the same values give the same verdict everywhere. Each comes with the
// Hodges-Lehmann estimate of the shift and its 95% interval. Also the tail
// test: the shares of both groups above their pooled 90th percentile.
#include <cstdint>
#include <span>

#include "tools/psp_report/model/compare_statistics.h"

namespace psp::tool {

// Groups up to this many values in all get the exact rank-sum p-value.
inline constexpr size_t kExactRankSumUpTo = 40;
// Up to this many non-zero differences, the exact signed-rank p-value.
inline constexpr size_t kExactSignedRankUpTo = 100;

// How far b lies from a, in the values' unit.
struct LocationShift {
  double statistic = 0;  // rank-sum: Mann-Whitney U of b; signed-rank: W+ (ranks of positive differences)
  int64_t estimate = 0;  // Hodges-Lehmann, rounded down
  int64_t low = 0;       // 95% interval, at least as wide as asked where the sizes allow
  int64_t high = 0;
  double p = 1;          // two-sided
  bool exact = false;    // p from the exact null distribution
};

// Wilcoxon-Mann-Whitney rank-sum test of two independent groups (neither
// empty). Estimate: the median of all differences b - a; interval: the
// differences at the test's critical ranks (untied exact distribution up
// to kExactRankSumUpTo values, normal beyond).
LocationShift RankSumShift(std::span<const int64_t> a, std::span<const int64_t> b);

// Wilcoxon signed-rank test of paired differences (b - a per machine; not
// empty). Zeros take no rank in the test; the estimate is the median of the
// Walsh averages (the means of every pair of differences, each with itself
// too), its interval from the same critical ranks.
LocationShift SignedRankShift(std::span<const int64_t> differences);

// The share of each group above the pooled nearest-rank 90th percentile,
// compared by Fisher's exact test: a change in the slowest tenth that does
// not rest on one order statistic. The threshold depends on the pooled
// values only, so the test keeps its level.
struct TailShift {
  int64_t threshold = 0;  // pooled 90th percentile
  ShareShift share;       // have: values above the threshold
};
TailShift TailAbovePooledP90(std::span<const int64_t> a, std::span<const int64_t> b);

}  // namespace psp::tool
