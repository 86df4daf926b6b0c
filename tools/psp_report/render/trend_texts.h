#pragma once
// The texts of a trend for people, one form for the terminal's "trend" and
// the trend page: a change's line, its levels with their intervals, the
// smallest step that would have been found.
#include <string>
#include <vector>

#include "tools/psp_report/model/boot_history.h"

#include "tools/psp_report/model/trend_changes.h"

namespace psp::tool {

// A level as the headline says it: "6.8 s", "850 ms", "12.5%".
std::string TrendLevelText(const TrendChange& c, const TrendLevel& l);
// "explorer.exe first start, median: 6.8 s → 8.7 s from 2027-01-12".
std::string TrendChangeText(const TrendChange& c);
// The levels with their 95% intervals and what they rest on, and p:
// "6812 ms [6790, 6840] of 120 → 8712 ms [8690, 8730] of 98 machine-days; p < 0.001".
std::string TrendLevelsText(const TrendChange& c);
// The changes (indices into trend.changes) from a row's first day up to the
// next row's, and their figures as the row names them: "a; b".
std::vector<size_t> ChangesOnRow(const Trend& trend, const std::vector<HistoryRow>& rows, size_t row);
std::string ChangesText(const Trend& trend, const std::vector<size_t>& changes);
// A stretch of days: "2027-01-05 to 2027-01-11".
std::string StretchText(int32_t firstDay, int32_t lastDay);
// The days before a change against those after:
// "2027-01-05 to 2027-01-11 against 2027-01-12 to 2027-01-18".
std::string StretchComparisonText(const StretchComparison& s);
// With no change: "desktop median +450 ms, settled median none"; "" when no
// step could have been found at all.
std::string SmallestStepText(const Trend& trend);

}  // namespace psp::tool
