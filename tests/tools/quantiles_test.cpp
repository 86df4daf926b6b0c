#include "tools/psp_report/model/quantiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace psp::tool {
namespace {

TEST(Quantiles, NearestRankWhileExact) {
  Quantiles q;
  EXPECT_FALSE(q.At(0.5));
  for (int64_t v : {50, 10, 40, 20, 30}) q.Add(v);
  EXPECT_EQ(q.At(0.5), 30);
  EXPECT_EQ(q.At(0.9), 50);
  EXPECT_EQ(q.At(0.2), 10);
  q.Add(60);  // six values: the median is the third smallest
  EXPECT_EQ(q.At(0.5), 30);
  EXPECT_FALSE(q.approximate());
}

TEST(Quantiles, BinnedValuesStayWithinTheirBound) {
  std::vector<int64_t> values;
  uint64_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    values.push_back(static_cast<int64_t>((x >> 33) % 2000000) - 1000);
  }
  Quantiles q;
  for (int64_t v : values) q.Add(v);
  ASSERT_TRUE(q.approximate());
  EXPECT_EQ(q.count(), values.size());
  std::sort(values.begin(), values.end());
  for (double at : {0.1, 0.5, 0.9, 1.0}) {
    const int64_t exact = values[static_cast<size_t>(std::ceil(at * values.size())) - 1];
    const auto got = q.At(at);
    ASSERT_TRUE(got);
    EXPECT_LE(std::abs(*got - exact), std::max<int64_t>(1, std::abs(exact) / 250)) << at;
  }
}

TEST(Quantiles, ExtremesDoNotOverflow) {
  Quantiles q;
  for (size_t i = 0; i <= Quantiles::kExactLimit; ++i) q.Add(i % 2 ? INT64_MIN : INT64_MAX);
  ASSERT_TRUE(q.approximate());
  EXPECT_LT(*q.At(0.25), 0);
  EXPECT_GT(*q.At(1.0), 0);
}

}  // namespace
}  // namespace psp::tool
