#pragma once
// Generated histories: reports day after day from a pool of machines that
// boot again and again, fewer at weekends, with changes planted from a
// chosen day on: the fleet plan's shifts, added images and shares (a step,
// a tail, an image on a share of machines), a rise in failed collections,
// and a start that drifts later over several days.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/fleet_reports.h"

namespace psp::test {

struct HistoryPlan {
  // Seed, machines (the pool), awkwardness, and the changes planted from
  // changeDay on: startShiftMs, cpuShiftMs, tailShiftMs, addedImages,
  // percentOfMachines.
  FleetPlan fleet;
  uint32_t days = 60;
  // The mean number of reports a day over a week: weekdays have 2.5 times a
  // weekend day's, and each day varies by up to a fifth either way.
  uint32_t reportsPerDay = 200;
  uint32_t changeDay = 30;  // the first day (from 0) of the planted changes
  // From changeDay on, this share of collections (percent) fails as well.
  uint32_t failedPercent = 0;
  // Added to the image's start ticks from changeDay on, growing by equal
  // steps to the full amount on the driftDays-th day.
  std::map<std::string, int32_t> driftMs;
  uint32_t driftDays = 10;
};

// The first day's date: 2026-12-23 (a Wednesday), boots from 06:00 UTC.
inline constexpr const char* kHistoryFirstDay = "2026-12-23";

// Each report of the history in turn, in boot order, with its day: only one
// is made at a time. Upload copies are named by the machine and its boot's
// number, so machines that come back keep their identifier; a tenth of the
// pool's machines are gathered under other names.
void ForEachHistoryReport(const HistoryPlan& plan, const std::function<void(uint32_t day, const FleetReport&)>& take);

// Writes every report of the history into dir (created if needed).
void WriteHistory(const HistoryPlan& plan, const std::string& dir);

}  // namespace psp::test
