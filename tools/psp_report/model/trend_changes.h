#pragma once
// What changed in a history of boots, on which day, and what moved with it.
// The figures tested, each day one value per machine: each image's first
// start (median and tail) and its share of the machines with records, for
// images on enough of them; the last start (settled; median and tail); the
// share of boots whose collection failed. Each is scanned for change points (model/change_points);
// the first scans of all figures go through the Benjamini-Hochberg
// procedure, as compare's findings do, and a figure found is searched
// again on either side of its change at the level that procedure set.
// What moved with a change: the days just before against those just after,
// by CompareFleets.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/psp_report/model/boot_history.h"
#include "tools/psp_report/model/change_points.h"
#include "tools/psp_report/model/fleet_comparison.h"

namespace psp::tool {

struct TrendOptions {
  ChangeOptions change;
  double falseDiscoveryRate = 0.05;
  // An image's figures are tested when it is on at least this share of the
  // machines with records, summed over the days.
  double minImageShare = 0.05;
  uint32_t windowDays = 7;  // days on each side compared for what moved with a change
  CompareOptions compare;
};

// A level of a figure over a stretch of days, with its 95% interval: a
// median or 90th percentile of the machines' daily values (nearest rank;
// the interval from order statistics), or a share (Wilson's interval).
struct TrendLevel {
  double value = 0, low = 0, high = 0;
  uint64_t count = 0;  // the machine-days (or boots) it rests on
  int32_t firstDay = 0, lastDay = 0;
};

struct TrendChange {
  int32_t day = 0;        // the first day of the new level
  std::string key;        // case-folded image name, or kBootKey
  std::string name;       // as shown: the image's name, "last start", "failed collections"
  std::string measure;    // kFirstStart, kLastStart, kShareMeasure, kFailedCollections
  ChangeStatistic statistic = ChangeStatistic::kMedian;
  std::string unit;       // "ms", or "" for shares
  TrendLevel before, after;
  double p = 1;
  size_t movedWith = 0;   // index into Trend::comparisons
  std::string Figure() const;  // "explorer.exe first start, 90th percentile"
};

// One comparison of the days before a change with those after.
struct StretchComparison {
  int32_t beforeFirst = 0, beforeLast = 0, afterFirst = 0, afterLast = 0;
  uint64_t beforeFailed = 0, beforeReports = 0, afterFailed = 0, afterReports = 0;
  FleetFigures before, after;  // what was compared, for the compare page
  Comparison comparison;
};

struct Trend {
  int32_t firstDay = 0, lastDay = 0;  // the days of the history (days() of them)
  size_t figuresTested = 0;
  double largestP = 0;                // the level the procedure set (0: nothing found)
  std::vector<TrendChange> changes;   // by day, then figure
  std::vector<StretchComparison> comparisons;
  // With no change: the smallest step in the median of desktop and of
  // settled, from the history's middle day on, that would have been found
  // as the only change (none when the figure has too few reports).
  std::optional<int64_t> smallestDesktopStep, smallestSettledStep;
  int32_t Days() const { return lastDay - firstDay + 1; }
};

Trend FindTrend(const BootHistory& history, const TrendOptions& options);

// The statistic's name as people read it: "median", "90th percentile", "share".
std::string StatisticName(ChangeStatistic s);
// As machine-readable outputs name it: "median", "p90", "share".
std::string StatisticKey(ChangeStatistic s);

}  // namespace psp::tool
