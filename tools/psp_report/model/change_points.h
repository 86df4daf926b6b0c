#pragma once
// Where a figure changed over a run of days, and how sure that is. Each
// value of a day (a machine's, or a boot's) gives a score: its rank among
// the stretch's values, or whether it lies above the stretch's 90th
// percentile, or 0 or 1 for a share. For every day boundary the scores
// before are set against those after, standardized as a two-sample rank
// test's sum would be, and the largest gap is the candidate. Its p-value
// comes from the same scan over random orders of the days: whole days move,
// so a day of few values, an empty day or one odd day is no more extreme
// than it would be anywhere else, and the values of one day need not be
// independent of each other.
// Further changes are sought in the stretches on either side (binary
// segmentation).
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace psp::tool {

// What a figure's scores are.
enum class ChangeStatistic {
  kMedian,  // ranks: a shift of the whole distribution
  kP90,     // above the pooled 90th percentile: a change in the tail
  kShare,   // a share (0 or 1 each)
};

// One figure day by day: for kMedian and kP90 the day's values; for kShare
// per day those that have it and those counted.
struct FigureDays {
  ChangeStatistic statistic = ChangeStatistic::kMedian;
  std::vector<std::vector<int64_t>> values;
  std::vector<std::pair<uint64_t, uint64_t>> shares;
  size_t days() const { return statistic == ChangeStatistic::kShare ? shares.size() : values.size(); }
};

// No level above this is used: a p-value known to exceed it is not worked
// out further (see ScanForChange).
inline constexpr double kLargestLevel = 0.05;

struct ChangeOptions {
  uint32_t permutations = 9999;  // p resolves down to 1 / (permutations + 1)
  uint64_t seed = 1;
  size_t minDays = 3;            // days with values on each side of a change
  uint64_t minValues = 10;       // values (or those counted, for a share) on each side
};

// The scores summed per day: what the scan needs of a stretch.
struct DaySums {
  std::vector<uint64_t> count;
  std::vector<double> sum;
  double sumOfSquares = 0;
};
DaySums ScoresOf(const FigureDays& figure, size_t from, size_t to);

// The best boundary of a stretch: day is the first day after it (the first
// with reports), p the share of day orders whose scan comes as far; a p
// above kLargestLevel is an estimate from the orders tried until then.
struct ChangeScan {
  size_t day = 0;
  double statistic = 0;
  double p = 1;
  bool tested = false;  // false: too few days or values, or all scores equal
};
ChangeScan ScanForChange(const DaySums& sums, size_t from, const ChangeOptions& options);

// The figure's change points over [from, to): a change is kept when its p
// is at most level, and the stretches on either side are searched again at
// the same level. Day order.
struct ChangePoint {
  size_t day = 0;             // the first day of the new level
  size_t from = 0, to = 0;    // the stretch it was found in: [from, day) before, [day, to) after
  double statistic = 0;
  double p = 1;
};
std::vector<ChangePoint> FindChangePoints(const FigureDays& figure, const ChangeScan& first, double level,
                                          const ChangeOptions& options);

}  // namespace psp::tool
