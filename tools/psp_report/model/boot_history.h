#pragma once
// Reports placed by the UTC day of their boot: per day the reports, the
// machines, the failed collections, the landmarks of the rows, and every
// figure compare takes (FleetFigures, the machine as the unit), so that any
// stretch of days can be compared with another. For "trend" and its page.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/fleet_comparison.h"
#include "tools/psp_report/model/image_names.h"

namespace psp::tool {

// Days since 1970-01-01 (UTC) of a FILETIME.
int32_t DayOf(uint64_t fileTime);
// "2027-01-12".
std::string DayText(int32_t day);
// The ISO week of a day, "2027-W02", and the day of its Monday.
std::string WeekText(int32_t day);
int32_t WeekStart(int32_t day);

struct HistoryDay {
  // Of the reports, as the exports' reports table counts them.
  uint64_t reports = 0;
  uint64_t failedCollections = 0;  // reports whose collection failed
  std::set<std::string> machines;  // named by their upload copies
  uint64_t unnamed = 0;            // reports that name no machine: one machine each
  // Each landmark's first start (kLandmarkImages) and the last start, of
  // each report that has it.
  std::array<std::vector<int64_t>, kLandmarkImages.size()> landmarks;
  std::vector<int64_t> settled;
  // What compare takes of them: one value per machine and figure.
  FleetFigures figures;
  uint64_t Machines() const { return machines.size() + unnamed; }
  void Merge(const HistoryDay& other);
};

class BootHistory {
 public:
  void Add(const std::string& path, const report::Report& report);
  // Another's reports, as if added here, whatever the order.
  void Merge(const BootHistory& other);
  // By DayOf the boot; days without reports are absent.
  const std::map<int32_t, HistoryDay>& days() const { return days_; }
  uint64_t reports() const { return reports_; }
  // Reports without a boot time (no collection time): on no day.
  uint64_t unplaced() const { return unplaced_; }

 private:
  std::map<int32_t, HistoryDay> days_;
  uint64_t reports_ = 0;
  uint64_t unplaced_ = 0;
  ImageNameCache names_;  // for the boot models of the reports added here
};

// The image of desktop: explorer.exe's first start.
inline constexpr const char* kDesktopKey = "explorer.exe";
static_assert(kLandmarkImages[kExplorerLandmark] == kDesktopKey);

// One row of the series: a day, or an ISO week (from its Monday).
struct HistoryRow {
  int32_t firstDay = 0;
  std::string label;  // "2027-01-12" or "2027-W02"
  uint64_t reports = 0;
  uint64_t machines = 0;
  uint64_t failedCollections = 0;
  std::optional<int64_t> desktopMedian, desktopP90, settledMedian, settledP90;
};
std::vector<HistoryRow> HistoryRows(const BootHistory& history, bool byWeek);

}  // namespace psp::tool
