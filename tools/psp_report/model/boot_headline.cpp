#include "tools/psp_report/model/boot_headline.h"

#include <algorithm>

#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/process_tree.h"
#include "tools/psp_report/model/saturating.h"

namespace psp::tool {
std::vector<PathStep> PathTo(const BootModel& model, size_t target) {
  std::vector<PathStep> path;
  std::optional<int64_t> previous;
  for (size_t k : LaunchChain(model, target)) {
    const auto start = model[k].startMs();
    PathStep step{k, std::nullopt, path.empty() ? std::nullopt : std::optional<size_t>(path.back().record)};
    if (start && previous) step.gapMs = SaturatingSub(*start, *previous);
    path.push_back(step);
    previous = start;
  }
  return path;
}

std::vector<PathStep> LargestGaps(const std::vector<PathStep>& path, size_t count) {
  std::vector<PathStep> gaps;
  for (const PathStep& step : path)
    if (step.gapMs && *step.gapMs > 0) gaps.push_back(step);
  std::stable_sort(gaps.begin(), gaps.end(), [](const PathStep& a, const PathStep& b) { return *a.gapMs > *b.gapMs; });
  if (gaps.size() > count) gaps.resize(count);
  return gaps;
}

BootHeadline FindBootHeadline(const BootModel& model) {
  const BootLandmarks& landmarks = model.landmarks();
  BootHeadline h;
  h.collectError = model.header().collectError;
  h.desktop = landmarks.landmarks[kExplorerLandmark];
  h.settled = landmarks.lastStart;
  h.collector = landmarks.collector;

  if (h.desktop.record) {
    h.pathToDesktop = PathTo(model, *h.desktop.record);
    h.largestGaps = LargestGaps(h.pathToDesktop, kHeadlineGaps);
  }
  if (h.settled.record) {
    const std::vector<PathStep> gaps = LargestGaps(PathTo(model, *h.settled.record), 1);
    if (!gaps.empty()) h.settledLongestWait = gaps.front();
  }

  for (size_t i = 0; i < model.size(); ++i) {
    const BootRecord& r = model[i];
    if (!r.cpuMs() || *r.cpuMs() <= 0 || r.collector) continue;
    h.heaviestCpu.push_back({i, *r.cpuMs()});
  }
  const size_t kept = std::min(kHeadlineConsumers, h.heaviestCpu.size());
  std::partial_sort(h.heaviestCpu.begin(), h.heaviestCpu.begin() + static_cast<ptrdiff_t>(kept), h.heaviestCpu.end(),
                    [](const CpuConsumer& a, const CpuConsumer& b) {
                      return a.cpuMs != b.cpuMs ? a.cpuMs > b.cpuMs : a.record < b.record;
                    });
  h.heaviestCpu.resize(kept);
  return h;
}

}  // namespace psp::tool
