#include "tools/psp_report/model/boot_statistics.h"

#include <algorithm>

#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

void BootStatistics::Spread::Add(int64_t v) {
  values.Add(v);
  max = std::max(max.value_or(v), v);
}

void BootStatistics::Add(const std::string& path, const BootLandmarks& b) {
  ++reports_;
  if (b.collectError != 0) ++failedCollections_;
  for (size_t k = 0; k < kLandmarkImages.size(); ++k)
    if (b.landmarks[k].startMs) landmarks_[k].Add(*b.landmarks[k].startMs);
  if (b.lastStart.startMs) lastStart_.Add(*b.lastStart.startMs);
  processes_.Add(static_cast<int64_t>(b.processes));
  failed_.Add(static_cast<int64_t>(b.failedRecords));

  const auto& explorer = b.landmarks[kExplorerLandmark].startMs;
  if (explorer) AddExplorerStart({PrintableFromBytes(path), *explorer, b.bootTime});
}

void BootStatistics::AddExplorerStart(ExplorerStart e) {
  // Kept latest first, at most kLatestShown; an equal start keeps the earlier report first.
  auto at = std::find_if(latestExplorer_.begin(), latestExplorer_.end(),
                         [&](const ExplorerStart& x) { return x.startMs < e.startMs; });
  if (static_cast<size_t>(at - latestExplorer_.begin()) >= kLatestShown) return;
  latestExplorer_.insert(at, std::move(e));
  if (latestExplorer_.size() > kLatestShown) latestExplorer_.pop_back();
}

void BootStatistics::Spread::Merge(const Spread& other) {
  values.Merge(other.values);
  if (other.max) max = std::max(max.value_or(*other.max), *other.max);
}

void BootStatistics::Merge(const BootStatistics& later) {
  reports_ += later.reports_;
  failedCollections_ += later.failedCollections_;
  for (size_t k = 0; k < landmarks_.size(); ++k) landmarks_[k].Merge(later.landmarks_[k]);
  lastStart_.Merge(later.lastStart_);
  processes_.Merge(later.processes_);
  failed_.Merge(later.failed_);
  // Latest first, each after this one's equal starts: as if added in turn.
  for (const ExplorerStart& e : later.latestExplorer_) AddExplorerStart(e);
}

}  // namespace psp::tool
