#include "tools/psp_report/model/rank_tests.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/psp_report/model/quantiles.h"
#include "tools/psp_report/model/saturating.h"

namespace psp::tool {
namespace {

using Wide = __int128;

constexpr double kZ975 = 1.959963984540054;
constexpr double kAlphaHalf = 0.025;

int64_t Clamped(Wide v) {
  if (v > INT64_MAX) return INT64_MAX;
  if (v < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Rounded down, also below zero.
Wide HalfDown(Wide v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Twice the midranks of sorted values (integers, ties sharing theirs), and
// the tie correction sum of t^3 - t over groups of t equal values.
struct Ranks {
  std::vector<uint64_t> doubled;
  double ties = 0;
};
template <class Key>
Ranks DoubledMidranks(size_t n, Key key) {
  Ranks r;
  r.doubled.resize(n);
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j + 1 < n && key(j + 1) == key(i)) ++j;
    for (size_t k = i; k <= j; ++k) r.doubled[k] = (i + 1) + (j + 1);
    const double t = static_cast<double>(j - i + 1);
    r.ties += t * t * t - t;
    i = j + 1;
  }
  return r;
}

// Null distribution of the sum of `chosen` of the weights drawn without
// replacement: probabilities by sum (0 .. sum of all weights).
std::vector<double> SubsetSumDistribution(const std::vector<uint64_t>& weights, size_t chosen) {
  uint64_t total = 0;
  for (uint64_t w : weights) total += w;
  // ways[k][s]: subsets of size k summing to s, as doubles (exact below 2^53).
  std::vector<std::vector<double>> ways(chosen + 1, std::vector<double>(total + 1, 0));
  ways[0][0] = 1;
  uint64_t reach = 0;
  for (uint64_t w : weights) {
    reach += w;
    for (size_t k = chosen; k >= 1; --k)
      for (uint64_t s = reach; s >= w; --s) ways[k][s] += ways[k - 1][s - w];
  }
  double all = 0;
  for (double x : ways[chosen]) all += x;
  for (double& x : ways[chosen]) x /= all;
  return ways[chosen];
}

// Null distribution of the sum of a random subset (each weight in or out
// with probability 1/2): the signed-rank statistic's.
std::vector<double> SignedSumDistribution(const std::vector<uint64_t>& weights) {
  uint64_t total = 0;
  for (uint64_t w : weights) total += w;
  std::vector<double> p(total + 1, 0);
  p[0] = 1;
  uint64_t reach = 0;
  for (uint64_t w : weights) {
    reach += w;
    for (uint64_t s = reach; s >= w; --s) p[s] = (p[s] + p[s - w]) / 2;
    for (uint64_t s = std::min<uint64_t>(w, reach + 1); s-- > 0;) p[s] /= 2;
  }
  return p;
}

// Two-sided: the probability of sums at least as far from the mean as the
// one seen.
double TwoSided(const std::vector<double>& distribution, double seen) {
  double mean = 0;
  for (size_t s = 0; s < distribution.size(); ++s) mean += static_cast<double>(s) * distribution[s];
  const double far = std::abs(seen - mean) - 1e-7;
  double p = 0;
  for (size_t s = 0; s < distribution.size(); ++s)
    if (std::abs(static_cast<double>(s) - mean) >= far) p += distribution[s];
  return std::min(1.0, p);
}

// The largest count c (of statistic values from the bottom) with
// P(statistic <= c) <= 2.5%, from an exact distribution over doubled sums
// whose smallest sum is `lowest`; -1 when even the smallest is likelier.
int64_t LowerCritical(const std::vector<double>& distribution, uint64_t lowest) {
  double below = 0;
  int64_t c = -1;
  for (uint64_t s = lowest; s < distribution.size(); s += 2) {
    below += distribution[s] + (s + 1 < distribution.size() ? distribution[s + 1] : 0);
    if (below > kAlphaHalf + 1e-12) break;
    c = static_cast<int64_t>((s - lowest) / 2);
  }
  return c;
}

double NormalTwoSided(double distance, double variance) {
  if (variance <= 0) return 1;
  const double z = std::max(0.0, std::abs(distance) - 0.5) / std::sqrt(variance);
  return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
}

// The k-th smallest (1-based) of count(x) = number of values <= x, found by
// halving [low, high], which holds every value.
template <class Count>
Wide KthSmallest(uint64_t k, Wide low, Wide high, Count count) {
  while (low < high) {
    const Wide mid = low + HalfDown(high - low);
    if (count(mid) >= k) high = mid;
    else low = mid + 1;
  }
  return low;
}

// Lower and upper interval ends and the median of m ordered values given by
// their k-th smallest, with k the 1-based rank of the lower end.
struct Ends {
  Wide low, high, median;
};
template <class Kth>
Ends IntervalAndMedian(uint64_t m, int64_t lowerRank, Kth kth) {
  const uint64_t k = static_cast<uint64_t>(std::clamp<int64_t>(lowerRank, 1, static_cast<int64_t>((m + 1) / 2)));
  Ends e{kth(k), kth(m + 1 - k), 0};
  e.median = m % 2 == 1 ? kth((m + 1) / 2) : HalfDown(kth(m / 2) + kth(m / 2 + 1));
  return e;
}

}  // namespace

LocationShift RankSumShift(std::span<const int64_t> a, std::span<const int64_t> b) {
  std::vector<int64_t> sa(a.begin(), a.end()), sb(b.begin(), b.end());
  std::sort(sa.begin(), sa.end());
  std::sort(sb.begin(), sb.end());
  const size_t na = sa.size(), nb = sb.size(), n = na + nb;
  // Pooled, b's values marked, in value order.
  std::vector<std::pair<int64_t, bool>> pooled;
  pooled.reserve(n);
  for (int64_t v : sa) pooled.emplace_back(v, false);
  for (int64_t v : sb) pooled.emplace_back(v, true);
  std::sort(pooled.begin(), pooled.end());
  const Ranks ranks = DoubledMidranks(n, [&](size_t i) { return pooled[i].first; });
  uint64_t doubledSumB = 0;
  for (size_t i = 0; i < n; ++i)
    if (pooled[i].second) doubledSumB += ranks.doubled[i];
  const double pairs = static_cast<double>(na) * static_cast<double>(nb);
  const double lowestB = static_cast<double>(nb) * static_cast<double>(nb + 1);  // doubled
  LocationShift out;
  out.statistic = (static_cast<double>(doubledSumB) - lowestB) / 2;

  int64_t lowerRank;
  if (n <= kExactRankSumUpTo) {
    out.exact = true;
    out.p = TwoSided(SubsetSumDistribution(ranks.doubled, nb), static_cast<double>(doubledSumB));
    std::vector<uint64_t> untied(n);
    for (size_t i = 0; i < n; ++i) untied[i] = 2 * (i + 1);
    lowerRank = LowerCritical(SubsetSumDistribution(untied, nb), nb * (nb + 1)) + 1;
  } else {
    const double nd = static_cast<double>(n);
    const double variance = pairs / 12 * ((nd + 1) - ranks.ties / (nd * (nd - 1)));
    out.p = NormalTwoSided(out.statistic - pairs / 2, variance);
    lowerRank = static_cast<int64_t>(std::floor(pairs / 2 - kZ975 * std::sqrt(pairs * (nd + 1) / 12)));
  }

  // Differences b - a at or below x, counted over both sorted groups at once.
  auto count = [&](Wide x) {
    uint64_t c = 0;
    size_t i = 0;  // a's values below b_j - x are past
    for (int64_t v : sb) {
      while (i < na && static_cast<Wide>(sa[i]) < static_cast<Wide>(v) - x) ++i;
      c += na - i;
    }
    return c;
  };
  const Wide low = static_cast<Wide>(sb.front()) - sa.back(), high = static_cast<Wide>(sb.back()) - sa.front();
  const Ends e = IntervalAndMedian(na * nb, lowerRank, [&](uint64_t k) { return KthSmallest(k, low, high, count); });
  out.estimate = Clamped(e.median);
  out.low = Clamped(e.low);
  out.high = Clamped(e.high);
  return out;
}

LocationShift SignedRankShift(std::span<const int64_t> differences) {
  std::vector<int64_t> d(differences.begin(), differences.end());
  std::sort(d.begin(), d.end());
  // The non-zero differences by size, for the test.
  std::vector<int64_t> nonZero;
  for (int64_t v : d)
    if (v != 0) nonZero.push_back(v);
  std::sort(nonZero.begin(), nonZero.end(),
            [](int64_t x, int64_t y) { return Magnitude(x) < Magnitude(y); });
  const size_t n = nonZero.size();
  const Ranks ranks = DoubledMidranks(n, [&](size_t i) { return Magnitude(nonZero[i]); });
  uint64_t doubledPositive = 0;
  for (size_t i = 0; i < n; ++i)
    if (nonZero[i] > 0) doubledPositive += ranks.doubled[i];
  LocationShift out;
  out.statistic = static_cast<double>(doubledPositive) / 2;
  const double nd = static_cast<double>(n);
  if (n == 0) {
    out.p = 1;
    out.exact = true;
  } else if (n <= kExactSignedRankUpTo) {
    out.exact = true;
    out.p = TwoSided(SignedSumDistribution(ranks.doubled), static_cast<double>(doubledPositive));
  } else {
    const double variance = nd * (nd + 1) * (2 * nd + 1) / 24 - ranks.ties / 48;
    out.p = NormalTwoSided(out.statistic - nd * (nd + 1) / 4, variance);
  }

  // The interval over the Walsh averages of all differences, zeros included.
  const size_t all = d.size();
  const uint64_t walsh = all * (all + 1) / 2;
  const double ad = static_cast<double>(all);
  int64_t lowerRank;
  if (all <= kExactSignedRankUpTo) {
    std::vector<uint64_t> untied(all);
    for (size_t i = 0; i < all; ++i) untied[i] = 2 * (i + 1);
    lowerRank = LowerCritical(SignedSumDistribution(untied), 0) + 1;
  } else {
    lowerRank = static_cast<int64_t>(
        std::floor(static_cast<double>(walsh) / 2 - kZ975 * std::sqrt(ad * (ad + 1) * (2 * ad + 1) / 24)));
  }
  // Sums d_i + d_j (i <= j) at or below x.
  auto count = [&](Wide x) {
    uint64_t c = 0;
    size_t j = all;  // d_i + d_(j-1) <= x for the current i
    for (size_t i = 0; i < all; ++i) {
      while (j > i && static_cast<Wide>(d[i]) + d[j - 1] > x) --j;
      if (j <= i) break;
      c += j - i;
    }
    return c;
  };
  const Wide low = 2 * static_cast<Wide>(d.front()), high = 2 * static_cast<Wide>(d.back());
  const Ends e = IntervalAndMedian(walsh, lowerRank, [&](uint64_t k) { return KthSmallest(k, low, high, count); });
  out.estimate = Clamped(HalfDown(e.median));
  out.low = Clamped(HalfDown(e.low));
  out.high = Clamped(HalfDown(e.high + 1));
  return out;
}

TailShift TailAbovePooledP90(std::span<const int64_t> a, std::span<const int64_t> b) {
  std::vector<int64_t> pooled(a.begin(), a.end());
  pooled.insert(pooled.end(), b.begin(), b.end());
  TailShift t;
  t.threshold = NearestRank(pooled, 0.9);
  const auto above = [&](std::span<const int64_t> g) {
    return static_cast<uint64_t>(std::count_if(g.begin(), g.end(), [&](int64_t v) { return v > t.threshold; }));
  };
  t.share = CompareShares(above(a), a.size(), above(b), b.size());
  return t;
}

}  // namespace psp::tool
