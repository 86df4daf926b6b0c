#pragma once
// The landmarks of one start-up: when the machine booted, when each of the
// system's start-up programs first started, when the last process started.
// Plain values of one report, for the boot command, exports and pages.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "report/report_reader.h"

namespace psp::tool {

class BootModel;

// The programs of a Windows start-up, in the order they come up.
inline constexpr std::array<std::string_view, 8> kLandmarkImages = {
    "smss.exe", "csrss.exe", "wininit.exe", "services.exe",
    "lsass.exe", "winlogon.exe", "userinit.exe", "explorer.exe"};

inline constexpr size_t kExplorerLandmark = kLandmarkImages.size() - 1;
static_assert(kLandmarkImages[kExplorerLandmark] == "explorer.exe");

// The names of the measures of a boot that are not an image's: the latest
// start of any process, and the records with a failure stage.
inline constexpr const char* kLastStartName = "last start";
inline constexpr const char* kFailedRecordsName = "failed records";

struct Landmark {
  std::optional<int64_t> startMs;  // ms from boot; none when no such process has a start time
  std::optional<size_t> record;    // the record it comes from
};

struct BootLandmarks {
  // FILETIME (UTC) of the boot: collection time minus the uptime then; none
  // when the report has no collection time (0) or one before its uptime.
  std::optional<uint64_t> bootTime;
  // The first start of each of kLandmarkImages, in that order. Image names
  // match in any case; starts that cannot be right (StartCannotBeRight) and
  // records without a start time do not count.
  std::array<Landmark, kLandmarkImages.size()> landmarks;
  // The latest start of any process but the collector, counted the same
  // way: when start-up settled, not when the tooling was launched.
  Landmark lastStart;
  // The collecting program's own record (BootRecord::collector), its latest start when
  // it has several; kept out of every landmark above.
  Landmark collector;
  int32_t collectError = 0;   // the collection's own error; 0 when it worked
  size_t processes = 0;       // records in the report
  size_t failedRecords = 0;   // records with a failure stage
};

// BootModel::landmarks() keeps them.
BootLandmarks FindBootLandmarks(const BootModel& model);

// The collecting program, by its image name: in reports of the enumeration
// path it lists itself, as the last process to start.
inline constexpr std::string_view kCollectorImage = "proc_startup_perf.exe";

// Indexes into landmarks in the order they started on this machine (equal
// starts in list order), then those that did not start, in list order.
std::vector<size_t> LandmarksInTimeOrder(const BootLandmarks& landmarks);

// The boot time alone (BootLandmarks::bootTime), for what needs no more.
std::optional<uint64_t> BootTime(const report::ReportHeader& header);

// The collection time (FILETIME, UTC); none when the report has none (0).
std::optional<uint64_t> CollectTime(const report::ReportHeader& header);

}  // namespace psp::tool
