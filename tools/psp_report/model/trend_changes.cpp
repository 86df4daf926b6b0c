#include "tools/psp_report/model/trend_changes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "tools/psp_report/model/compare_statistics.h"
#include "tools/psp_report/model/parallel_reports.h"

namespace psp::tool {
namespace {

// A figure tested, as its changes name it.
struct Figure {
  std::string key, name, measure, unit;
  FigureDays days;
};

// Per day one value per machine (FleetFigures::ByMachine), so that a
// machine that booted five times that day weighs as one.
std::vector<Figure> FiguresOf(const BootHistory& history, int32_t first, size_t days, const TrendOptions& options) {
  std::vector<FleetFigures::Machines> machines(days);
  std::vector<size_t> dayOf;
  for (const auto& [d, day] : history.days()) dayOf.push_back(static_cast<size_t>(d - first));
  OnAllCores(dayOf.size(), [&](size_t i) {
    machines[dayOf[i]] = std::next(history.days().begin(), static_cast<std::ptrdiff_t>(i))->second.figures.ByMachine();
  });
  uint64_t withRecords = 0;
  std::map<std::string, uint64_t> presence;
  std::map<std::string, std::string> names;
  for (const auto& [d, day] : history.days())
    for (const auto& [key, shown] : day.figures.names()) names[key] = std::max(names[key], shown);
  for (const auto& m : machines) {
    withRecords += m.withRecords;
    for (const auto& [key, n] : m.presence) presence[key] += n;
  }
  auto valuesOf = [&](const CompareItem& item, ChangeStatistic s) {
    FigureDays f{s, std::vector<std::vector<int64_t>>(days), {}};
    for (size_t d = 0; d < days; ++d)
      if (const auto v = machines[d].values.find(item); v != machines[d].values.end())
        for (const auto& [machine, value] : v->second) f.values[d].push_back(value);
    return f;
  };
  std::vector<Figure> figures;
  const double least = std::max(options.minImageShare * static_cast<double>(withRecords),
                                static_cast<double>(options.change.minValues));
  for (const auto& [key, n] : presence) {
    if (static_cast<double>(n) < least) continue;
    for (ChangeStatistic s : {ChangeStatistic::kMedian, ChangeStatistic::kP90})
      figures.push_back({key, names[key], kFirstStart, "ms", valuesOf({key, kFirstStart}, s)});
    FigureDays share{ChangeStatistic::kShare, {}, std::vector<std::pair<uint64_t, uint64_t>>(days)};
    for (size_t d = 0; d < days; ++d) {
      const auto it = machines[d].presence.find(key);
      share.shares[d] = {it == machines[d].presence.end() ? 0 : it->second, machines[d].withRecords};
    }
    figures.push_back({key, names[key], kShareMeasure, "", std::move(share)});
  }
  for (ChangeStatistic s : {ChangeStatistic::kMedian, ChangeStatistic::kP90})
    figures.push_back({kBootKey, kLastStart, kLastStart, "ms", valuesOf({kBootKey, kLastStart}, s)});
  FigureDays failed{ChangeStatistic::kShare, {}, std::vector<std::pair<uint64_t, uint64_t>>(days)};
  for (size_t d = 0; d < days; ++d) failed.shares[d] = {machines[d].failedCollections, machines[d].boots};
  figures.push_back({kBootKey, kFailedCollections, kFailedCollections, "", std::move(failed)});
  return figures;
}

// The level over [from, to) (indexes of days).
TrendLevel LevelOf(const FigureDays& f, size_t from, size_t to, int32_t first) {
  TrendLevel level;
  level.firstDay = first + static_cast<int32_t>(from);
  level.lastDay = first + static_cast<int32_t>(to) - 1;
  if (f.statistic == ChangeStatistic::kShare) {
    uint64_t have = 0, total = 0;
    for (size_t d = from; d < to; ++d) have += f.shares[d].first, total += f.shares[d].second;
    level.count = total;
    if (total == 0) return level;
    const Interval i = ShareInterval(have, total);
    level.value = static_cast<double>(have) / static_cast<double>(total);
    level.low = i.low;
    level.high = i.high;
    return level;
  }
  std::vector<int64_t> v;
  for (size_t d = from; d < to; ++d) v.insert(v.end(), f.values[d].begin(), f.values[d].end());
  level.count = v.size();
  if (v.empty()) return level;
  const double q = f.statistic == ChangeStatistic::kMedian ? 0.5 : 0.9;
  const auto n = static_cast<double>(v.size());
  // The ranks between which the quantile lies with 95% confidence (the
  // binomial's normal approximation), 1-based.
  const double half = 1.96 * std::sqrt(n * q * (1 - q));
  const auto rank = [&](double r) { return static_cast<size_t>(std::clamp(r, 1.0, n)) - 1; };
  level.value = static_cast<double>(NearestRank(v, q));  // reorders v
  std::sort(v.begin(), v.end());
  level.low = static_cast<double>(v[rank(std::floor(n * q - half))]);
  level.high = static_cast<double>(v[rank(std::ceil(n * q + half))]);
  return level;
}

// The days [from, to) as one group of compare.
FleetFigures FiguresOver(const BootHistory& history, int32_t from, int32_t to, uint64_t& reports, uint64_t& failed) {
  FleetFigures f;
  for (auto it = history.days().lower_bound(from); it != history.days().end() && it->first < to; ++it) {
    f.Merge(it->second.figures);
    reports += it->second.reports;
    failed += it->second.failedCollections;
  }
  return f;
}

// The smallest step in the figure's median from its middle day on that the
// scan finds at level, by halving; none when even a minute is not found.
std::optional<int64_t> SmallestStep(const FigureDays& f, double level, const ChangeOptions& options) {
  auto found = [&](int64_t step) {
    FigureDays shifted = f;
    for (size_t d = f.days() / 2; d < f.days(); ++d)
      for (int64_t& v : shifted.values[d]) v += step;
    const ChangeScan scan = ScanForChange(ScoresOf(shifted, 0, shifted.days()), 0, options);
    return scan.tested && scan.p <= level;
  };
  int64_t low = 0, high = 60000;
  if (!found(high)) return std::nullopt;
  while (high - low > 1) {
    const int64_t mid = (low + high) / 2;
    (found(mid) ? high : low) = mid;
  }
  return high;
}

}  // namespace

std::string StatisticName(ChangeStatistic s) {
  return s == ChangeStatistic::kMedian ? "median" : s == ChangeStatistic::kP90 ? "90th percentile" : "share";
}

std::string StatisticKey(ChangeStatistic s) {
  return s == ChangeStatistic::kMedian ? "median" : s == ChangeStatistic::kP90 ? "p90" : "share";
}

std::string TrendChange::Figure() const {
  if (measure == kFailedCollections) return "failed collections, share of boots";
  if (measure == kShareMeasure) return name + ", share of machines";
  return name + (key == kBootKey ? "" : " " + measure) + ", " + StatisticName(statistic);
}

Trend FindTrend(const BootHistory& history, const TrendOptions& options) {
  Trend trend;
  if (history.days().empty()) return trend;
  trend.firstDay = history.days().begin()->first;
  trend.lastDay = history.days().rbegin()->first;
  const auto days = static_cast<size_t>(trend.Days());
  std::vector<Figure> figures = FiguresOf(history, trend.firstDay, days, options);

  std::vector<ChangeScan> scans(figures.size());
  OnAllCores(figures.size(), [&](size_t i) {
    ChangeOptions o = options.change;
    o.seed ^= i * 0x9E3779B97F4A7C15ull;
    scans[i] = ScanForChange(ScoresOf(figures[i].days, 0, days), 0, o);
  });
  std::vector<double> p;
  std::vector<size_t> tested;
  for (size_t i = 0; i < figures.size(); ++i)
    if (scans[i].tested) p.push_back(scans[i].p), tested.push_back(i);
  trend.figuresTested = tested.size();
  std::vector<bool> finding;
  trend.largestP = FindingsAt(p, options.falseDiscoveryRate, finding);

  std::map<std::tuple<int32_t, int32_t, int32_t>, size_t> compared;
  for (size_t t = 0; t < tested.size(); ++t) {
    if (!finding[t]) continue;
    const Figure& f = figures[tested[t]];
    ChangeOptions o = options.change;
    o.seed ^= tested[t] * 0x9E3779B97F4A7C15ull;
    const std::vector<ChangePoint> points = FindChangePoints(f.days, scans[tested[t]], trend.largestP, o);
    for (size_t k = 0; k < points.size(); ++k) {
      const size_t from = k == 0 ? 0 : points[k - 1].day, to = k + 1 == points.size() ? days : points[k + 1].day;
      TrendChange c;
      c.day = trend.firstDay + static_cast<int32_t>(points[k].day);
      c.key = f.key;
      c.name = f.name;
      c.measure = f.measure;
      c.statistic = f.days.statistic;
      c.unit = f.unit;
      c.p = points[k].p;
      c.before = LevelOf(f.days, from, points[k].day, trend.firstDay);
      c.after = LevelOf(f.days, points[k].day, to, trend.firstDay);
      // The days next to the change, no further than the figure's neighbouring changes.
      const int32_t a = std::max(trend.firstDay + static_cast<int32_t>(from), c.day - static_cast<int32_t>(options.windowDays));
      const int32_t b = std::min(trend.firstDay + static_cast<int32_t>(to), c.day + static_cast<int32_t>(options.windowDays));
      const auto [at, added] = compared.try_emplace({a, c.day, b}, trend.comparisons.size());
      if (added) {
        StretchComparison s{a, c.day - 1, c.day, b - 1};
        s.before = FiguresOver(history, a, c.day, s.beforeReports, s.beforeFailed);
        s.after = FiguresOver(history, c.day, b, s.afterReports, s.afterFailed);
        s.comparison = CompareFleets(s.before, s.after, options.compare);
        trend.comparisons.push_back(std::move(s));
      }
      c.movedWith = at->second;
      trend.changes.push_back(std::move(c));
    }
  }
  std::stable_sort(trend.changes.begin(), trend.changes.end(),
                   [](const TrendChange& x, const TrendChange& y) { return std::tie(x.day, x.movedWith) < std::tie(y.day, y.movedWith); });
  if (trend.changes.empty() && trend.figuresTested != 0) {
    const double level = options.falseDiscoveryRate / static_cast<double>(trend.figuresTested);
    for (const Figure& f : figures) {
      if (f.days.statistic != ChangeStatistic::kMedian) continue;
      if (f.key == kDesktopKey) trend.smallestDesktopStep = SmallestStep(f.days, level, options.change);
      if (f.key == kBootKey) trend.smallestSettledStep = SmallestStep(f.days, level, options.change);
    }
  }
  return trend;
}

}  // namespace psp::tool
