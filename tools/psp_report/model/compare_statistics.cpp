#include "tools/psp_report/model/compare_statistics.h"

#include <algorithm>

#include "common/split_mix.h"
#include "tools/psp_report/model/quantiles.h"
#include "tools/psp_report/model/saturating.h"

namespace psp::tool {
namespace {

size_t RankIndex(size_t count, double q) { return NearestRankOf(count, q) - 1; }

// The median of a resample of sorted values: as many draws as values, with
// replacement. Since the values are sorted, the median is the value at the
// rank-th smallest position drawn, found by counting draws per position,
// which costs less than selecting among the drawn values.
int64_t ResampledMedian(std::span<const int64_t> sorted, SplitMix64& rnd, std::vector<uint32_t>& draws) {
  const size_t n = sorted.size();
  draws.assign(n, 0);
  for (size_t k = 0; k < n; ++k) ++draws[rnd.Below(n)];
  const size_t rank = RankIndex(n, 0.5) + 1;
  size_t seen = 0;
  for (size_t i = 0; i < n; ++i)
    if ((seen += draws[i]) >= rank) return sorted[i];
  return sorted.back();
}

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
  a = sortedA;
  b = sortedB;
  ShiftEstimate e;
  e.aMedian = a[RankIndex(a.size(), 0.5)];
  e.bMedian = b[RankIndex(b.size(), 0.5)];
  e.shift = SaturatingSub(e.bMedian, e.aMedian);
  SplitMix64 rnd(seed);
  std::vector<uint32_t> draws;
  std::vector<int64_t> shifts(resamples);
  for (int64_t& s : shifts) {
    const int64_t ma = ResampledMedian(a, rnd, draws);
    s = SaturatingSub(ResampledMedian(b, rnd, draws), ma);
  }
  e.low = NearestRank(shifts, 0.025);
  e.high = NearestRank(shifts, 0.975);
  return e;
}

}  // namespace psp::tool
