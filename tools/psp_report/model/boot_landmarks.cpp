#include "tools/psp_report/model/boot_landmarks.h"

#include <algorithm>
#include <string>

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/text_match.h"

namespace psp::tool {
namespace {

constexpr uint64_t kFileTimeUnitsPerMs = 10000;

// A start that counts: taken, and one that can be right.
std::optional<int64_t> UsableStart(const report::ReportRecord& r, uint64_t uptimeMs) {
  if (!StartCannotBeRight(r, uptimeMs).empty()) return std::nullopt;
  return StartMs(r);
}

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

bool IsCollector(const report::ReportRecord& r) { return FoldCase(ImageName(r)) == kCollectorImage; }

BootLandmarks FindBootLandmarks(const report::Report& report) {
  BootLandmarks out;
  out.bootTime = BootTime(report.header);
  out.processes = report.records.size();
  out.collectError = report.header.collectError;
  for (size_t i = 0; i < report.records.size(); ++i) {
    const report::ReportRecord& r = report.records[i];
    if (r.failureStage != 0) ++out.failedRecords;
    const auto start = UsableStart(r, report.header.collectTickMs);
    if (!start) continue;
    const std::string name = FoldCase(ImageName(r));
    if (name == kCollectorImage) {
      KeepLast(out.collector, *start, i);
      continue;
    }
    KeepLast(out.lastStart, *start, i);
    for (size_t k = 0; k < kLandmarkImages.size(); ++k)
      if (name == kLandmarkImages[k]) KeepFirst(out.landmarks[k], *start, i);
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
