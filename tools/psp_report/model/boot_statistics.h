#pragma once
// The landmarks of start-up spread over many reports, for "boot" and the
// fleet's page.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/quantiles.h"

namespace psp::tool {

// Landmarks over many reports, added one at a time: per landmark the median,
// 90th percentile and maximum, and the reports with the latest explorer start.
class BootStatistics {
 public:
  static constexpr size_t kLatestShown = 10;

  // A report's landmarks (BootModel::landmarks()).
  void Add(const std::string& path, const BootLandmarks& b);
  // The reports another took, which came after this one's: the same as if
  // they had been added here.
  void Merge(const BootStatistics& later);
  uint64_t reports() const { return reports_; }
  // Reports whose collection failed (they hold few records, or none).
  uint64_t failedCollections() const { return failedCollections_; }

  struct Spread {
    Quantiles values;
    std::optional<int64_t> max;
    void Add(int64_t v);
    void Merge(const Spread& other);
  };
  struct ExplorerStart {
    std::string file;
    int64_t startMs;
    std::optional<uint64_t> bootTime;
  };
  const std::array<Spread, kLandmarkImages.size()>& landmarks() const { return landmarks_; }
  const Spread& lastStart() const { return lastStart_; }
  const Spread& processes() const { return processes_; }
  const Spread& failedRecords() const { return failed_; }
  // Latest first.
  const std::vector<ExplorerStart>& latestExplorerStarts() const { return latestExplorer_; }

 private:
  uint64_t reports_ = 0;
  uint64_t failedCollections_ = 0;
  std::array<Spread, kLandmarkImages.size()> landmarks_;
  Spread lastStart_, processes_, failed_;
  std::vector<ExplorerStart> latestExplorer_;

  void AddExplorerStart(ExplorerStart e);
};

}  // namespace psp::tool
