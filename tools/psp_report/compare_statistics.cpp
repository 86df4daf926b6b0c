#include "tools/psp_report/compare_statistics.h"

#include <algorithm>
#include <cmath>

#include "common/split_mix.h"

namespace psp::tool {
namespace {

size_t RankIndex(size_t count, double q) {
  const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(count)));
  return std::clamp<size_t>(rank, 1, count) - 1;
}

int64_t ResampledMedian(std::span<const int64_t> values, SplitMix64& rnd, std::vector<int64_t>& scratch) {
  scratch.resize(values.size());
  for (int64_t& v : scratch) v = values[rnd.Below(values.size())];
  return NearestRank(scratch, 0.5);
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
  std::vector<int64_t> scratch;
  e.shift = e.bMedian - e.aMedian;
  SplitMix64 rnd(seed);
  std::vector<int64_t> shifts(resamples);
  for (int64_t& s : shifts) {
    const int64_t ma = ResampledMedian(a, rnd, scratch);
    s = ResampledMedian(b, rnd, scratch) - ma;
  }
  e.low = NearestRank(shifts, 0.025);
  e.high = NearestRank(shifts, 0.975);
  return e;
}

}  // namespace psp::tool
