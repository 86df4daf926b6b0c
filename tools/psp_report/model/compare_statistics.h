#pragma once
// How far a share moved between two groups, and how sure that is: score
// intervals and Fisher's exact test. Many figures at once: the
// Benjamini-Hochberg procedure, which keeps the expected share of false
// findings among those listed at a chosen rate. (Shifts of a figure's
// values: rank_tests.h.)
#include <cstdint>
#include <span>
#include <vector>

namespace psp::tool {

// The nearest-rank quantile (q in (0, 1]): the smallest value with at least
// q of all values at or below it; summary's p50 and p90 and SQL's
// quantile_disc agree with it. values must not be empty; they are reordered.
int64_t NearestRank(std::vector<int64_t>& values, double q);

struct Interval {
  double low = 0;
  double high = 0;
};

// The 95% Wilson score interval of a share of `have` in `total` (total > 0).
Interval ShareInterval(uint64_t have, uint64_t total);

// How the share of reports that have something moved: bShare - aShare with
// Newcombe's 95% interval (from both score intervals) and the two-sided p of
// Fisher's exact test.
struct ShareShift {
  uint64_t aHave = 0, aTotal = 0, bHave = 0, bTotal = 0;
  double aShare = 0, bShare = 0, shift = 0;
  Interval aInterval, bInterval, interval;
  double p = 1;
};
ShareShift CompareShares(uint64_t aHave, uint64_t aTotal, uint64_t bHave, uint64_t bTotal);

// Benjamini-Hochberg at rate q: which of the p-values are findings. Among
// findings so chosen the expected share of false ones is at most q.
// Returns the largest p-value taken (0 when none).
double FindingsAt(std::span<const double> p, double q, std::vector<bool>& findings);

// The Benjamini-Hochberg adjusted p-values, in the order given: each the
// smallest rate at which FindingsAt would take it (p times the number of
// p-values over its rank, the least of those at or above its rank, at most 1).
std::vector<double> AdjustedP(std::span<const double> p);

}  // namespace psp::tool
