#pragma once
// The answer first: what made a start-up take as long as it did, in a few
// plain values that "boot", its JSON and the report's page all show.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_landmarks.h"

namespace psp::tool {

class BootModel;

// One step of the path to the desktop: a process and how long after its
// parent's start it started.
struct PathStep {
  size_t record = 0;
  std::optional<int64_t> gapMs;  // none for the root, or when a start is unknown
  std::optional<size_t> parent;  // the step before, none for the root
};

// The launches that led to target, root first, each with its gap.
std::vector<PathStep> PathTo(const BootModel& model, size_t target);
// The count steps with the largest positive gaps, largest first.
std::vector<PathStep> LargestGaps(const std::vector<PathStep>& path, size_t count);

struct CpuConsumer {
  size_t record = 0;
  int64_t cpuMs = 0;
};

struct BootHeadline {
  int32_t collectError = 0;  // the collection's own error; 0 when it worked
  Landmark desktop;          // explorer.exe's first start
  Landmark settled;          // the last start that is not the collector's
  Landmark collector;        // the collecting program's own start, shown apart
  // The launches that led to the desktop, root first (empty without one).
  std::vector<PathStep> pathToDesktop;
  // The steps of that path with the largest gaps, largest first; each
  // step's parent is the step before it on the path.
  std::vector<PathStep> largestGaps;
  // The largest gap on the launches that led to the last start.
  std::optional<PathStep> settledLongestWait;
  // The processes with the most CPU time, the collector left out, most first.
  std::vector<CpuConsumer> heaviestCpu;
};

inline constexpr size_t kHeadlineGaps = 3;
inline constexpr size_t kHeadlineConsumers = 3;

BootHeadline FindBootHeadline(const BootModel& model);

}  // namespace psp::tool
