#include "tools/psp_report/model/boot_landmarks.h"

#include <algorithm>
#include <string>

#include "tools/psp_report/model/boot_model.h"

namespace psp::tool {
namespace {

constexpr uint64_t kFileTimeUnitsPerMs = 10000;

void KeepFirst(Landmark& mark, int64_t start, size_t record) {
  if (!mark.startMs || start < *mark.startMs) mark = {start, record};
}

void KeepLast(Landmark& mark, int64_t start, size_t record) {
  if (!mark.startMs || start > *mark.startMs) mark = {start, record};
}

}  // namespace

std::optional<uint64_t> BootTime(const report::ReportHeader& h) {
  const auto collected = CollectTime(h);
  if (!collected || h.collectTickMs > *collected / kFileTimeUnitsPerMs) return std::nullopt;
  return *collected - h.collectTickMs * kFileTimeUnitsPerMs;
}

std::optional<uint64_t> CollectTime(const report::ReportHeader& h) {
  if (h.collectTime == 0) return std::nullopt;
  return h.collectTime;
}

BootLandmarks FindBootLandmarks(const BootModel& model) {
  BootLandmarks out;
  out.bootTime = BootTime(model.header());
  out.processes = model.size();
  out.collectError = model.header().collectError;
  for (size_t i = 0; i < model.size(); ++i) {
    const BootRecord& r = model[i];
    if (r.stored->failureStage != 0) ++out.failedRecords;
    if (!r.usableStart) continue;
    const int64_t start = *r.startMs();
    if (r.collector) {
      KeepLast(out.collector, start, i);
      continue;
    }
    KeepLast(out.lastStart, start, i);
    for (size_t k = 0; k < kLandmarkImages.size(); ++k)
      if (r.names->key == kLandmarkImages[k]) KeepFirst(out.landmarks[k], start, i);
  }
  return out;
}

std::vector<size_t> LandmarksInTimeOrder(const BootLandmarks& b) {
  std::vector<size_t> order(kLandmarkImages.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const auto& a = b.landmarks[x].startMs;
    const auto& c = b.landmarks[y].startMs;
    if (!a || !c) return a.has_value() && !c.has_value();
    return *a < *c;
  });
  return order;
}

}  // namespace psp::tool
