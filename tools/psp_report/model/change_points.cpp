#include "tools/psp_report/model/change_points.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/split_mix.h"
#include "tools/psp_report/model/compare_statistics.h"

namespace psp::tool {
namespace {

// The days that have values, as the scan and its permutations see them.
struct Blocks {
  std::vector<size_t> day;
  std::vector<double> count;
  std::vector<double> sum;
  double values = 0;
  double mean = 0;
  double variance = 0;  // of one report's score
};

// The largest standardized gap between the blocks before a boundary and
// those after, over the boundaries that leave enough on each side; and the
// boundary (the number of blocks before it).
std::pair<double, size_t> LargestGap(const std::vector<double>& count, const std::vector<double>& sum, const Blocks& b,
                                     const ChangeOptions& options) {
  double best = -1, n = 0, s = 0;
  size_t at = 0;
  const size_t blocks = count.size();
  for (size_t k = 0; k + options.minDays < blocks; ++k) {
    n += count[k];
    s += sum[k];
    if (k + 1 < options.minDays || n < static_cast<double>(options.minValues) ||
        b.values - n < static_cast<double>(options.minValues))
      continue;
    const double z = std::abs(s - n * b.mean) / std::sqrt(b.variance * n * (b.values - n) / (b.values - 1));
    if (z > best) best = z, at = k + 1;
  }
  return {best, at};
}

}  // namespace

DaySums ScoresOf(const FigureDays& figure, size_t from, size_t to) {
  DaySums out;
  out.count.assign(to - from, 0);
  out.sum.assign(to - from, 0);
  if (figure.statistic == ChangeStatistic::kShare) {
    for (size_t d = from; d < to; ++d) {
      out.count[d - from] = figure.shares[d].second;
      out.sum[d - from] = static_cast<double>(figure.shares[d].first);
      out.sumOfSquares += static_cast<double>(figure.shares[d].first);
    }
    return out;
  }
  std::vector<std::pair<int64_t, uint32_t>> all;  // value, day
  for (size_t d = from; d < to; ++d) {
    out.count[d - from] = figure.values[d].size();
    for (int64_t v : figure.values[d]) all.emplace_back(v, static_cast<uint32_t>(d - from));
  }
  if (all.empty()) return out;
  if (figure.statistic == ChangeStatistic::kP90) {
    std::vector<int64_t> values(all.size());
    std::transform(all.begin(), all.end(), values.begin(), [](const auto& x) { return x.first; });
    const int64_t p90 = NearestRank(values, 0.9);
    for (const auto& [v, d] : all)
      if (v > p90) out.sum[d] += 1, out.sumOfSquares += 1;
    return out;
  }
  std::sort(all.begin(), all.end());
  // Mid-ranks: equal values share the mean of their ranks.
  for (size_t i = 0; i < all.size();) {
    size_t j = i;
    while (j < all.size() && all[j].first == all[i].first) ++j;
    const double rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
    for (size_t k = i; k < j; ++k) out.sum[all[k].second] += rank, out.sumOfSquares += rank * rank;
    i = j;
  }
  return out;
}

ChangeScan ScanForChange(const DaySums& sums, size_t from, const ChangeOptions& options) {
  Blocks b;
  for (size_t d = 0; d < sums.count.size(); ++d) {
    if (sums.count[d] == 0) continue;
    b.day.push_back(from + d);
    b.count.push_back(static_cast<double>(sums.count[d]));
    b.sum.push_back(sums.sum[d]);
    b.values += static_cast<double>(sums.count[d]);
  }
  ChangeScan scan;
  if (b.day.size() < 2 * options.minDays || b.values < 2) return scan;
  const double total = std::accumulate(b.sum.begin(), b.sum.end(), 0.0);
  b.mean = total / b.values;
  b.variance = sums.sumOfSquares / b.values - b.mean * b.mean;
  // Equal scores everywhere, up to rounding: nothing can have changed.
  if (b.variance <= 1e-9 * std::max(1.0, b.mean * b.mean)) return scan;
  const auto [observed, at] = LargestGap(b.count, b.sum, b, options);
  if (observed < 0) return scan;
  scan.tested = true;
  scan.day = b.day[at];
  scan.statistic = observed;
  // The same scan over random orders of the days, whole days moving.
  SplitMix64 rnd(options.seed ^ (uint64_t{from} * 0x9E3779B97F4A7C15ull) ^ b.day.size());
  std::vector<size_t> order(b.day.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<double> count(order.size()), sum(order.size());
  // Besag and Clifford's sequential p-value: once so many orders came as far
  // that p cannot be below the largest level any test here uses, the rest
  // would not change a verdict, and p is their share so far (still valid).
  const uint64_t enough = std::max<uint64_t>(10, static_cast<uint64_t>(kLargestLevel * (options.permutations + 1.0)));
  uint64_t asFar = 0;
  for (uint32_t i = 0; i < options.permutations; ++i) {
    for (size_t k = order.size() - 1; k > 0; --k) std::swap(order[k], order[rnd.Below(k + 1)]);
    for (size_t k = 0; k < order.size(); ++k) count[k] = b.count[order[k]], sum[k] = b.sum[order[k]];
    // A hair's tolerance: the observed order itself comes out equal, not larger.
    if (LargestGap(count, sum, b, options).first >= observed * (1 - 1e-12) && ++asFar == enough) {
      scan.p = static_cast<double>(asFar) / (i + 1.0);
      return scan;
    }
  }
  scan.p = static_cast<double>(asFar + 1) / (options.permutations + 1.0);
  return scan;
}

namespace {

void Segment(const FigureDays& figure, size_t from, size_t to, const ChangeScan& scan, double level,
             const ChangeOptions& options, std::vector<ChangePoint>& found) {
  if (!scan.tested || scan.p > level) return;
  found.push_back({scan.day, from, to, scan.statistic, scan.p});
  Segment(figure, from, scan.day, ScanForChange(ScoresOf(figure, from, scan.day), from, options), level, options,
          found);
  Segment(figure, scan.day, to, ScanForChange(ScoresOf(figure, scan.day, to), scan.day, options), level, options,
          found);
}

}  // namespace

std::vector<ChangePoint> FindChangePoints(const FigureDays& figure, const ChangeScan& first, double level,
                                          const ChangeOptions& options) {
  std::vector<ChangePoint> found;
  Segment(figure, 0, figure.days(), first, level, options, found);
  std::sort(found.begin(), found.end(), [](const ChangePoint& a, const ChangePoint& b) { return a.day < b.day; });
  return found;
}

}  // namespace psp::tool
