#include "tests/tools/fleet_history.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace psp::test {
namespace {

// 2026-12-23 00:00:00 UTC as FILETIME, and its parts.
constexpr uint64_t kFirstDayStart = 134424576000000000ull;
constexpr uint64_t kFileTimePerSecond = 10000000;
constexpr uint64_t kFileTimePerMs = 10000;
constexpr uint32_t kFirstWeekday = 3;  // Wednesday, from Sunday 0

bool IsWeekend(uint32_t day) {
  const uint32_t weekday = (kFirstWeekday + day) % 7;
  return weekday == 0 || weekday == 6;
}

// Weekdays weigh 5, weekend days 2: the week's mean is 1.
uint32_t ReportsOn(uint32_t day, uint32_t perDay, SplitMix64& rnd) {
  const uint64_t weight = IsWeekend(day) ? 2 : 5;
  const uint64_t base = uint64_t{perDay} * weight * 7 / 29;
  // Up to a fifth either way.
  const uint64_t swing = base / 5;
  return static_cast<uint32_t>(base - swing + rnd.Below(2 * swing + 1));
}

// The fleet plan of one day: the planted changes from changeDay on, the
// drift so far.
FleetPlan PlanOfDay(const HistoryPlan& plan, uint32_t day) {
  FleetPlan p = plan.fleet;
  if (day < plan.changeDay) {
    p.startShiftMs.clear();
    p.cpuShiftMs.clear();
    p.tailShiftMs.clear();
    p.addedImages.clear();
    p.percentOfMachines.clear();
    return p;
  }
  const uint32_t steps = std::max<uint32_t>(plan.driftDays, 1);
  const uint32_t done = std::min(day - plan.changeDay + 1, steps);
  for (const auto& [image, ms] : plan.driftMs)
    p.startShiftMs[image] += static_cast<int32_t>(int64_t{ms} * done / steps);
  return p;
}

}  // namespace

void ForEachHistoryReport(const HistoryPlan& plan, const std::function<void(uint32_t, const FleetReport&)>& take) {
  SplitMix64 rnd(plan.fleet.seed);
  const uint32_t pool = std::max<uint32_t>(plan.fleet.machines, 1);
  std::vector<uint32_t> boots(pool, 0);
  std::vector<std::string> ids(pool);
  for (uint32_t m = 0; m < pool; ++m) {
    // Seeded by a hash of both, so that no machine's sequence is another's shifted.
    SplitMix64 own(SplitMix64(plan.fleet.seed ^ (uint64_t{m} << 32)).Next());
    ids[m] = MachineId(own);
  }
  for (uint32_t day = 0; day < plan.days; ++day) {
    const FleetPlan today = PlanOfDay(plan, day);
    const uint32_t count = ReportsOn(day, plan.reportsPerDay, rnd);
    // Boots from 06:00 to 20:00, in order.
    std::vector<uint64_t> seconds(count);
    for (auto& s : seconds) s = 6 * 3600 + rnd.Below(14 * 3600);
    std::sort(seconds.begin(), seconds.end());
    for (const uint64_t second : seconds) {
      const auto m = static_cast<uint32_t>(rnd.Below(pool));
      FleetReport f = MachineBoot(today, m, rnd);
      report::Report& r = f.report;
      if (day >= plan.changeDay && plan.failedPercent != 0 && rnd.Below(100) < plan.failedPercent) {
        r.records.clear();
        r.header.recordCount = 0;
        r.header.collectError = 24;
      }
      const uint32_t boot = ++boots[m];
      r.header.collectTime = kFirstDayStart + (uint64_t{day} * 86400 + second) * kFileTimePerSecond +
                             r.header.collectTickMs * kFileTimePerMs;
      char name[96];
      if (today.awkward && m % 10 == 7)
        std::snprintf(name, sizeof name, "gathered_%06u_%u.dat", m, boot);
      else
        std::snprintf(name, sizeof name, "proc_startup_perf_%s_%u.dat", ids[m].c_str(), boot);
      f.fileName = name;
      take(day, f);
    }
  }
}

void WriteHistory(const HistoryPlan& plan, const std::string& dir) {
  std::filesystem::create_directories(dir);
  ForEachHistoryReport(plan, [&](uint32_t, const FleetReport& f) { WriteReportFile(f, dir); });
}

}  // namespace psp::test
