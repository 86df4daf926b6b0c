// The one text of each kind of value, as every output for people writes it.
#include "tools/psp_report/text/value_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/tools/tool_test_support.h"

namespace psp::tool {
namespace {

TEST(ValueText, DatesUptimesAndUnits) {
  EXPECT_EQ(UtcDate(134424803010000000ull), "2026-12-23 06:18:21 UTC");
  EXPECT_EQ(IsoUtc(125963423990000000ull), "2000-02-29T23:59:59Z");
  EXPECT_EQ(IsoUtcMillis(125963423990049999ull), "2000-02-29T23:59:59.004Z");
  EXPECT_EQ(UtcDate(0), "1601-01-01 00:00:00 UTC");
  EXPECT_EQ(Uptime(93784005), "1d 02:03:04.005");
  EXPECT_EQ(HumanBytes(999), "999 B");
  EXPECT_EQ(HumanBytes(1536), "1.5 KiB");
  EXPECT_EQ(HumanBytes(UINT64_MAX), "16 EiB");
  EXPECT_EQ(HumanCount(12345), "12k");
  EXPECT_EQ(HumanCount(1234), "1.2k");
  // Rounding up to a whole step moves to the next unit.
  const std::pair<uint64_t, const char*> bytes[] = {
      {1023, "1023 B"}, {1024, "1.0 KiB"}, {10188, "9.9 KiB"}, {10189, "10 KiB"},
      {1048575, "1.0 MiB"}, {1048064, "1.0 MiB"}, {1047552, "1023 KiB"}, {1073741823, "1.0 GiB"}};
  for (const auto& [value, text] : bytes) EXPECT_EQ(HumanBytes(value), text) << value;
  const std::pair<uint64_t, const char*> counts[] = {
      {999, "999"}, {9960, "10k"}, {999499, "999k"}, {999500, "1.0M"}, {999999, "1.0M"}, {1000000, "1.0M"}};
  for (const auto& [value, text] : counts) EXPECT_EQ(HumanCount(value), text) << value;
}

TEST(ValueText, ShiftsSharesPValuesAndFigures) {
  EXPECT_EQ(SignedText(1924), "+1924");
  EXPECT_EQ(SignedText(0), "0");
  EXPECT_EQ(SignedText(-5), "-5");
  EXPECT_EQ(ShareText(0.125), "12.5%");
  EXPECT_EQ(SignedShareText(0.031), "+3.1%");
  EXPECT_EQ(SignedShareText(-0.5), "-50.0%");
  EXPECT_EQ(RateText(0.05), "5%");
  EXPECT_EQ(RateText(0.025), "2.5%");
  EXPECT_EQ(MsText(15000), "15000 ms");
  EXPECT_EQ(MsText(std::nullopt), "n/a");
  EXPECT_EQ(NumberText(-250), "-250");
  EXPECT_EQ(ApproximateText(1234, true), "~1234");
  EXPECT_EQ(ApproximateText(std::nullopt, true), "n/a");
  EXPECT_EQ(DurationText(850), "850 ms");
  EXPECT_EQ(DurationText(6840), "6.8 s");
  EXPECT_EQ(SecondsText(1500, 2), "1.50 s");
  EXPECT_EQ(SecondsFigure(4012, 3), "4.012");
  EXPECT_EQ(SecondsAsGiven(3723.004), "3723.004");
  EXPECT_EQ(SecondsAsGiven(10), "10");
  const std::pair<double, const char*> pValues[] = {
      {1.0, "1"}, {0.5, "0.5"}, {0.043, "0.043"}, {0.0012, "0.0012"}, {0.00099, "< 0.001"},
      {0.0, "< 0.001"}, {std::nan(""), "< 0.001"}};
  for (const auto& [p, text] : pValues) EXPECT_EQ(PValueText(p), text) << p;
}

// A count of one takes its noun in the singular in every line that counts.
TEST(ValueText, OneIsSingularInTheCommandsLines) {
  EXPECT_EQ(Counted(1, "report", "reports"), "1 report");
  EXPECT_EQ(Counted(0, "report", "reports"), "0 reports");
  // The verb goes with the files left out, not with those read.
  EXPECT_EQ(LeftOutText(1, 2000).substr(0, 21), "1 of 2000 files is le");
  EXPECT_EQ(LeftOutText(3, 300).substr(0, 20), "3 of 300 files are l");
  const std::string one = test::FixturePath("boot_a.dat");
  const test::ToolRun summary = test::RunTool({"summary", one});
  ASSERT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_TRUE(test::Lines(summary.out).front().starts_with("1 report, ")) << summary.out;
  const test::ToolRun compare = test::RunTool({"compare", one, one});
  EXPECT_NE(compare.out.find(": 1 file, 1 readable report ("), std::string::npos) << compare.out << compare.err;
}

}  // namespace
}  // namespace psp::tool
