#include "tools/psp_report/model/compare_statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tools/psp_report/model/quantiles.h"
#include "tools/psp_report/model/saturating.h"

namespace psp::tool {
namespace {

size_t RankIndex(size_t count, double q) { return NearestRankOf(count, q) - 1; }

// log(n!) for the hypergeometric probabilities.
double LogFactorial(uint64_t n) { return std::lgamma(static_cast<double>(n) + 1); }

}  // namespace

int64_t NearestRank(std::vector<int64_t>& values, double q) {
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(RankIndex(values.size(), q));
  std::nth_element(values.begin(), at, values.end());
  return *at;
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
