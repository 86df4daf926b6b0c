// The pages' histograms: equal bins over every group, each value in one bin,
// the axis labelled by the least and the greatest value.
#include "tools/psp_report/render/histogram_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace psp::tool {
namespace {

TEST(HistogramJson, BinsCountEveryValueOnceAndTheAxisEndsAtTheGreatest) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* what;
    std::vector<int64_t> values;
    uint64_t bins;
    const char* lowText;
    const char* highText;
    const char* lastTo;
  };
  const Case cases[] = {
      {"one bin per value", {0, 29, 5}, 30, "0", "29 ms", "29"},
      {"the last bin ends at the greatest value, not its edge", {0, 14961}, 30, "0", "14961 ms", "14961"},
      {"one value", {400, 400}, 1, "400", "400 ms", "400"},
      {"hostile values span the whole range", {kMin, kMax, 0}, 30, "-9223372036854775808",
       "9223372036854775807 ms", "9223372036854775807"},
      {"no value", {}, 2, "", "", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto h = HistogramJson({{"A", c.values}, {"B", {}}}, "ms");
    EXPECT_EQ(h["bins"], c.bins);
    EXPECT_EQ(h["lowText"], c.lowText);
    EXPECT_EQ(h["highText"], c.highText);
    EXPECT_EQ(h["toTexts"].back(), c.lastTo);
    uint64_t counted = 0;
    for (const auto& n : h["counts"][0]) counted += n.get<uint64_t>();
    EXPECT_EQ(counted, c.values.size());
    EXPECT_EQ(h["counts"][1].size(), c.bins);
  }
}

}  // namespace
}  // namespace psp::tool
