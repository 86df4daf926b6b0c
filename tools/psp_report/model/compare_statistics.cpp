#include "tools/psp_report/model/compare_statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/split_mix.h"
#include "tools/psp_report/model/quantiles.h"
#include "tools/psp_report/model/saturating.h"

namespace psp::tool {
namespace {

size_t RankIndex(size_t count, double q) { return NearestRankOf(count, q) - 1; }

struct Resampled {
  int64_t median;
  int64_t p90;
};

// The median and 90th percentile of a resample of sorted values: as many
// draws as values, with replacement. Since the values are sorted, a quantile
// is the value at the rank-th smallest position drawn, found by counting
// draws per position, which costs less than selecting among the drawn values.
Resampled ResampledQuantiles(std::span<const int64_t> sorted, SplitMix64& rnd, std::vector<uint32_t>& draws) {
  const size_t n = sorted.size();
  draws.assign(n, 0);
  for (size_t k = 0; k < n; ++k) ++draws[rnd.Below(n)];
  const size_t medianRank = RankIndex(n, 0.5) + 1, p90Rank = RankIndex(n, 0.9) + 1;
  Resampled r{sorted.back(), sorted.back()};
  size_t seen = 0, i = 0;
  for (; i < n; ++i)
    if ((seen += draws[i]) >= medianRank) break;
  r.median = sorted[std::min(i, n - 1)];
  if (seen >= p90Rank) return r.p90 = r.median, r;
  for (++i; i < n; ++i)
    if ((seen += draws[i]) >= p90Rank) break;
  r.p90 = sorted[std::min(i, n - 1)];
  return r;
}

// Two-sided: twice the smaller share of resampled shifts on either side of 0
// (0 itself on both), with one added to each count so that no p is 0. When
// no resample reaches 0 that only bounds p by 2 / (resamples + 1), too
// coarse for many figures at once; within that bound p is then the normal
// tail of the shift over the resamples' standard deviation.
double BootstrapP(int64_t shift, const std::vector<int64_t>& shifts) {
  const size_t atOrBelow = std::count_if(shifts.begin(), shifts.end(), [](int64_t s) { return s <= 0; });
  const size_t atOrAbove = std::count_if(shifts.begin(), shifts.end(), [](int64_t s) { return s >= 0; });
  const size_t across = std::min(atOrBelow, atOrAbove);
  const double bound = 2.0 / static_cast<double>(shifts.size() + 1);
  if (across != 0) return std::min(1.0, 2 * static_cast<double>(across + 1) / static_cast<double>(shifts.size() + 1));
  double mean = 0, squares = 0;
  for (int64_t s : shifts) mean += static_cast<double>(s);
  mean /= static_cast<double>(shifts.size());
  for (int64_t s : shifts) squares += (static_cast<double>(s) - mean) * (static_cast<double>(s) - mean);
  const double sd = std::sqrt(squares / static_cast<double>(shifts.size()));
  if (sd == 0) return 0;  // every resample moved by the same amount, never 0
  return std::min(bound, std::erfc(std::abs(static_cast<double>(shift)) / sd / std::sqrt(2.0)));
}

QuantileShift Summarize(int64_t a, int64_t b, std::vector<int64_t>& shifts) {
  QuantileShift q;
  q.a = a;
  q.b = b;
  q.shift = SaturatingSub(b, a);
  q.p = BootstrapP(q.shift, shifts);
  q.low = NearestRank(shifts, 0.025);
  q.high = NearestRank(shifts, 0.975);
  return q;
}

// log(n!) for the hypergeometric probabilities.
double LogFactorial(uint64_t n) { return std::lgamma(static_cast<double>(n) + 1); }

}  // namespace

int64_t NearestRank(std::vector<int64_t>& values, double q) {
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(RankIndex(values.size(), q));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

ShiftEstimate BootstrapShift(std::span<const int64_t> a, std::span<const int64_t> b, uint32_t resamples,
                             uint64_t seed) {
  // In value order, so that the draws depend on the values alone, not on the
  // order in which the reports came.
  std::vector<int64_t> sortedA(a.begin(), a.end()), sortedB(b.begin(), b.end());
  std::sort(sortedA.begin(), sortedA.end());
  std::sort(sortedB.begin(), sortedB.end());
  SplitMix64 rnd(seed);
  std::vector<uint32_t> draws;
  std::vector<int64_t> medianShifts(resamples), p90Shifts(resamples);
  for (uint32_t k = 0; k < resamples; ++k) {
    const Resampled ra = ResampledQuantiles(sortedA, rnd, draws);
    const Resampled rb = ResampledQuantiles(sortedB, rnd, draws);
    medianShifts[k] = SaturatingSub(rb.median, ra.median);
    p90Shifts[k] = SaturatingSub(rb.p90, ra.p90);
  }
  ShiftEstimate e;
  e.median = Summarize(sortedA[RankIndex(sortedA.size(), 0.5)], sortedB[RankIndex(sortedB.size(), 0.5)], medianShifts);
  e.p90 = Summarize(sortedA[RankIndex(sortedA.size(), 0.9)], sortedB[RankIndex(sortedB.size(), 0.9)], p90Shifts);
  return e;
}

Interval ShareInterval(uint64_t have, uint64_t total) {
  constexpr double z = 1.959963984540054;
  const double n = static_cast<double>(total), p = static_cast<double>(have) / n;
  const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
  const double half = z / (1 + z * z / n) * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
  // Exactly 0 or 1 where the share is: rounding must not move the ends past it.
  return {have == 0 ? 0.0 : std::max(0.0, centre - half), have == total ? 1.0 : std::min(1.0, centre + half)};
}

ShareShift CompareShares(uint64_t aHave, uint64_t aTotal, uint64_t bHave, uint64_t bTotal) {
  ShareShift s{aHave, aTotal, bHave, bTotal};
  s.aShare = static_cast<double>(aHave) / static_cast<double>(aTotal);
  s.bShare = static_cast<double>(bHave) / static_cast<double>(bTotal);
  s.shift = s.bShare - s.aShare;
  s.aInterval = ShareInterval(aHave, aTotal);
  s.bInterval = ShareInterval(bHave, bTotal);
  const double da = s.aShare - s.aInterval.low, ua = s.aInterval.high - s.aShare;
  const double db = s.bShare - s.bInterval.low, ub = s.bInterval.high - s.bShare;
  s.interval = {s.shift - std::sqrt(db * db + ua * ua), s.shift + std::sqrt(ub * ub + da * da)};

  // Fisher: of all tables with these margins, the probability of those no
  // more likely than the one seen.
  const uint64_t have = aHave + bHave, total = aTotal + bTotal;
  const double fixed = LogFactorial(have) + LogFactorial(total - have) + LogFactorial(aTotal) +
                       LogFactorial(bTotal) - LogFactorial(total);
  auto logP = [&](uint64_t x) {  // x of the `have` reports in A
    return fixed - LogFactorial(x) - LogFactorial(aTotal - x) - LogFactorial(have - x) -
           LogFactorial(bTotal - have + x);
  };
  const uint64_t from = have > bTotal ? have - bTotal : 0, to = std::min(have, aTotal);
  const double seen = logP(aHave);
  double p = 0;
  for (uint64_t x = from; x <= to; ++x)
    if (const double l = logP(x); l <= seen + 1e-7) p += std::exp(l);
  s.p = std::min(1.0, p);
  return s;
}

double FindingsAt(std::span<const double> p, double q, std::vector<bool>& findings) {
  std::vector<size_t> order(p.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return p[x] < p[y]; });
  size_t taken = 0;
  for (size_t k = 0; k < order.size(); ++k)
    if (p[order[k]] <= q * static_cast<double>(k + 1) / static_cast<double>(p.size())) taken = k + 1;
  findings.assign(p.size(), false);
  for (size_t k = 0; k < taken; ++k) findings[order[k]] = true;
  return taken == 0 ? 0 : p[order[taken - 1]];
}

std::vector<double> AdjustedP(std::span<const double> p) {
  std::vector<size_t> order(p.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return p[x] < p[y]; });
  std::vector<double> adjusted(p.size(), 1.0);
  double least = 1.0;
  for (size_t k = order.size(); k-- > 0;) {
    least = std::min(least, p[order[k]] * static_cast<double>(p.size()) / static_cast<double>(k + 1));
    adjusted[order[k]] = least;
  }
  return adjusted;
}

}  // namespace psp::tool
