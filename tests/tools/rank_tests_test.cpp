// The rank tests, the tail test and the adjusted p-values against values
// published for them (R's wilcox.test and p.adjust examples) and worked out
// by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/psp_report/model/compare_statistics.h"
#include "tools/psp_report/model/rank_tests.h"

namespace psp::tool {
namespace {

std::vector<int64_t> Scaled(std::initializer_list<double> values, double by) {
  std::vector<int64_t> out;
  for (double v : values) out.push_back(static_cast<int64_t>(v * by + (v < 0 ? -0.5 : 0.5)));
  return out;
}

TEST(RankTests, RankSumMatchesPublishedExactValues) {
  // R's example: wilcox.test(x, y, alternative = "g") gives W = 35, p = 0.1272.
  const auto x = Scaled({0.80, 0.83, 1.89, 1.04, 1.45, 1.38, 1.91, 1.64, 0.73, 1.46}, 100);
  const auto y = Scaled({1.15, 0.88, 0.90, 0.74, 1.21}, 100);
  const LocationShift r = RankSumShift(y, x);
  EXPECT_TRUE(r.exact);
  EXPECT_EQ(r.statistic, 35);
  EXPECT_NEAR(r.p, 2 * 0.1272, 0.0005);
  // 6:10 against 1:5: U = 25, p = 2 / choose(10, 5), shift 5 with interval [2, 8].
  const LocationShift s = RankSumShift(std::vector<int64_t>{1, 2, 3, 4, 5}, std::vector<int64_t>{6, 7, 8, 9, 10});
  EXPECT_EQ(s.statistic, 25);
  EXPECT_NEAR(s.p, 2.0 / 252, 1e-12);
  EXPECT_EQ(s.estimate, 5);
  EXPECT_EQ(s.low, 2);
  EXPECT_EQ(s.high, 8);
}

TEST(RankTests, SignedRankMatchesPublishedExactValues) {
  // R's paired example (depression scores): V = 40, one-sided p = 0.01953 = 10 / 2^9.
  const auto x = Scaled({1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06, 1.30}, 1000);
  const auto y = Scaled({0.878, 0.647, 0.598, 2.05, 1.06, 1.29, 1.06, 3.14, 1.29}, 1000);
  std::vector<int64_t> d;
  for (size_t i = 0; i < x.size(); ++i) d.push_back(x[i] - y[i]);
  const LocationShift r = SignedRankShift(d);
  EXPECT_TRUE(r.exact);
  EXPECT_EQ(r.statistic, 40);
  EXPECT_NEAR(r.p, 20.0 / 512, 1e-12);
  EXPECT_GT(r.estimate, 0);
  EXPECT_LE(r.low, r.estimate);
  EXPECT_GE(r.high, r.estimate);
}

TEST(RankTests, ShiftsAndIntervalsAtEverySize) {
  // b is a moved by exactly `by`: the estimate is that, the interval holds it
  // evenly on both sides, and the test is sure the larger the groups.
  struct Case {
    size_t n;
    int64_t by;
    bool exact;
  } cases[] = {{5, 40, true}, {20, 300, true}, {21, 300, false}, {1000, 300, false}, {1000, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " values each, moved " << c.by);
    std::vector<int64_t> a, b;
    for (size_t i = 0; i < c.n; ++i) a.push_back(static_cast<int64_t>(i * 37 % 101)), b.push_back(a.back() + c.by);
    const LocationShift r = RankSumShift(a, b);
    EXPECT_EQ(r.exact, c.exact);
    EXPECT_EQ(r.estimate, c.by);
    EXPECT_LT(r.low, c.by);
    EXPECT_EQ(c.by - r.low, r.high - c.by);
    if (c.by == 0) {
      EXPECT_GT(r.p, 0.9);
    } else if (c.n >= 20) {
      EXPECT_LT(r.p, 1e-6);
    }
    // The same machines before and after: every difference is `by`.
    std::vector<int64_t> d(c.n, c.by);
    const LocationShift paired = SignedRankShift(d);
    EXPECT_EQ(paired.estimate, c.by);
    EXPECT_EQ(paired.low, c.by);
    EXPECT_EQ(paired.high, c.by);
    if (c.by == 0) {
      EXPECT_EQ(paired.p, 1);
    } else if (c.n <= kExactSignedRankUpTo) {
      // All positive: 1 in 2^n, either way.
      EXPECT_DOUBLE_EQ(paired.p, std::ldexp(2.0, -static_cast<int>(c.n)));
    } else {
      EXPECT_LT(paired.p, 1e-6);
    }
  }
}

TEST(RankTests, GroupsOfTiedValuesAreNoEvidence) {
  const std::vector<int64_t> a(30, 7), b(12, 7);
  const LocationShift r = RankSumShift(a, b);
  EXPECT_EQ(r.p, 1);
  EXPECT_EQ(r.estimate, 0);
  // The exact test counts ties as they fall: of the C(6,3) = 20 ways to
  // split 0, 0, 1, 1, 1, 1, 8 are at least as far apart as 0, 0, 1 | 1, 1, 1.
  const LocationShift small = RankSumShift(std::vector<int64_t>{0, 0, 1}, std::vector<int64_t>{1, 1, 1});
  EXPECT_NEAR(small.p, 8.0 / 20, 1e-12);
}

TEST(RankTests, TailIsTheShareAboveThePooledNinetiethPercentile) {
  // 20 of 100 values of b far out: the pooled p90 is a's largest.
  std::vector<int64_t> a, b;
  for (int64_t i = 0; i < 100; ++i) a.push_back(i), b.push_back(i < 80 ? i : i + 10000);
  const TailShift t = TailAbovePooledP90(a, b);
  EXPECT_EQ(t.threshold, 99);
  EXPECT_EQ(t.share.aHave, 0u);
  EXPECT_EQ(t.share.bHave, 20u);
  EXPECT_NEAR(t.share.p, 6.643374155415397e-07, 1e-12);
}

TEST(RankTests, AdjustedPMatchesBenjaminiHochberg) {
  // R: p.adjust(c(0.01, 0.04, 0.03, 0.005), "BH") = 0.02 0.04 0.04 0.02.
  const std::vector<double> p = {0.01, 0.04, 0.03, 0.005};
  const std::vector<double> adjusted = AdjustedP(p);
  const std::vector<double> expected = {0.02, 0.04, 0.04, 0.02};
  for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(adjusted[i], expected[i], 1e-12) << i;
  std::vector<bool> findings;
  FindingsAt(p, 0.03, findings);
  for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(findings[i], adjusted[i] <= 0.03) << i;
}

}  // namespace
}  // namespace psp::tool
