#pragma once
// "boot": the landmarks of start-up, of one report or spread over many.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/quantiles.h"

namespace CLI {
class App;
}

namespace psp::tool {

// One report: boot time, each landmark's start and the gap to the one before.
void PrintBoot(const std::string& path, const report::Report& report, size_t width, std::ostream& out);
// The same as one JSON object.
void PrintBootJson(const std::string& path, const report::Report& report, std::ostream& out);

// Landmarks over many reports, added one at a time: per landmark the median,
// 90th percentile and maximum, and the reports with the latest explorer start.
class BootStatistics {
 public:
  static constexpr size_t kLatestShown = 10;

  void Add(const std::string& path, const report::Report& report);
  uint64_t reports() const { return reports_; }
  void Print(size_t width, std::ostream& out) const;
  void PrintJson(std::ostream& out) const;

  struct Spread {
    Quantiles values;
    std::optional<int64_t> max;
    void Add(int64_t v);
  };
  struct ExplorerStart {
    std::string file;
    int64_t startMs;
    std::optional<uint64_t> bootTime;
  };
  const std::array<Spread, kLandmarkImages.size()>& landmarks() const { return landmarks_; }
  // Latest first.
  const std::vector<ExplorerStart>& latestExplorerStarts() const { return latestExplorer_; }

 private:
  uint64_t reports_ = 0;
  std::array<Spread, kLandmarkImages.size()> landmarks_;
  Spread lastStart_, processes_, failed_;
  std::vector<ExplorerStart> latestExplorer_;
};

// "boot FILE|DIR...": the command line; one report gives its landmarks, more
// their spread. The code it exits with goes to exitCode.
void AddBootCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
