#pragma once
// Two fleets side by side (boots before and after an update, two hardware
// models). Per image: its first start (the earliest of its processes in a
// report), its CPU total (all its processes in a report) and the share of
// reports that have it; of each boot its last start, its number of
// processes and of failed records. Medians and 90th percentiles are compared
// by a bootstrap over reports, shares by an exact test, and findings are
// chosen among all figures tested by the Benjamini-Hochberg procedure.
// Both "compare" and the compare page take their findings from here.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/compare_statistics.h"
#include "tools/psp_report/model/image_names.h"

namespace psp::tool {

struct CompareOptions {
  int64_t minDelta = 0;      // a listed shift is at least this large (ms, or a count)
  uint64_t minReports = 5;   // in each group, for a quantile to be compared
  uint32_t resamples = 2000;
  uint64_t seed = 1;
  double falseDiscoveryRate = 0.05;
  bool json = false;
};

// The measures, as named in every output.
inline constexpr const char* kFirstStart = "first start";
inline constexpr const char* kCpuTotal = "cpu total";
inline constexpr const char* kLastStart = kLastStartName;
inline constexpr const char* kProcesses = "processes";
inline constexpr const char* kFailedRecords = kFailedRecordsName;
inline constexpr const char* kBootKey = "boot";

// What is compared: an image's first start or CPU total, or a boot figure.
struct CompareItem {
  std::string key;      // case-folded image name, or "boot"
  std::string measure;  // kFirstStart, kCpuTotal; kLastStart, kProcesses, kFailedRecords
  auto operator<=>(const CompareItem&) const = default;
};

// One group's figures: for each item, one value per report that has it, and
// per image the reports it is in.
class FleetFigures {
 public:
  void Add(const report::Report& report);
  // Another part of the same group, read apart (on another core): the
  // result is the same as if its reports had been added here.
  void Merge(const FleetFigures& other);
  uint64_t reports() const { return reports_; }
  const std::map<CompareItem, std::vector<int64_t>>& values() const { return values_; }
  // Reports that have the image, by case-folded name.
  const std::map<std::string, uint64_t>& presence() const { return presence_; }
  // Of each image's spellings seen, the last in byte order (as summary), by
  // case-folded name.
  const std::map<std::string, std::string>& names() const { return names_; }

 private:
  std::map<CompareItem, std::vector<int64_t>> values_;
  std::map<std::string, uint64_t> presence_;
  std::map<std::string, std::string> names_;
  ImageNameCache cache_;
  uint64_t reports_ = 0;
};

// A median or 90th percentile that moved.
struct QuantileFinding {
  CompareItem item;
  std::string name;       // what the row is about, as shown
  std::string statistic;  // "median" or "p90"
  std::string unit;       // "ms" or "" for counts
  size_t aReports = 0;    // reports with the figure
  size_t bReports = 0;
  QuantileShift estimate;
};

// An image in a share of reports that moved, or that only one group has.
struct ShareFinding {
  std::string key;
  std::string name;
  ShareShift estimate;
};

struct Comparison {
  uint64_t aReports = 0;
  uint64_t bReports = 0;
  size_t quantilesTested = 0;  // medians and 90th percentiles
  size_t sharesTested = 0;     // images' shares of reports
  double largestP = 0;         // the largest p-value taken as a finding (0: none)
  std::vector<QuantileFinding> changes;  // largest shift first
  std::vector<ShareFinding> shares;      // images in both groups, largest shift first
  std::vector<ShareFinding> appeared;    // in B's reports only, most reports first
  std::vector<ShareFinding> vanished;    // in A's reports only
};

Comparison CompareFleets(const FleetFigures& a, const FleetFigures& b, const CompareOptions& options);

// What the findings control, in words, for every output that lists them.
std::string ControlledText(const CompareOptions& options);

}  // namespace psp::tool
