#pragma once
// "compare": two fleets side by side (boots before and after an update, two
// hardware models). Per image its start (the earliest in a report) and its
// CPU time (all its processes in a report), and of each boot its last start,
// its number of processes and of failed records:
// the median in each group, the shift, and a 95% bootstrap interval of the
// shift over reports. Only changes whose interval excludes 0 and that are
// larger than the smallest change asked for are listed, largest first.
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/compare_statistics.h"
#include "tools/psp_report/model/image_names.h"

namespace CLI {
class App;
}

namespace psp::tool {

struct CompareOptions {
  int64_t minDelta = 0;      // a change must be larger than this (ms, or a count)
  uint64_t minReports = 5;   // in each group, for an item to be compared
  uint32_t resamples = 1000;
  uint64_t seed = 1;
  bool json = false;
};

// What is compared: an image's start or CPU time, or a boot landmark.
struct CompareItem {
  std::string key;      // case-folded image name, or "boot"
  std::string measure;  // "start", "cpu"; "last start", "processes", "failed records"
  auto operator<=>(const CompareItem&) const = default;
};

// One group's figures: for each item, one value per report that has it.
class FleetFigures {
 public:
  void Add(const report::Report& report);
  uint64_t reports() const { return reports_; }
  const std::map<CompareItem, std::vector<int64_t>>& values() const { return values_; }
  // Of each image's spellings seen, the last in byte order (as summary), by
  // case-folded name.
  const std::map<std::string, std::string>& names() const { return names_; }

 private:
  std::map<CompareItem, std::vector<int64_t>> values_;
  std::map<std::string, std::string> names_;
  ImageNameCache cache_;
  uint64_t reports_ = 0;
};

struct CompareRow {
  CompareItem item;
  std::string name;  // what the row is about, as shown
  std::string unit;  // "ms" or "" for counts
  size_t aReports = 0;
  size_t bReports = 0;
  ShiftEstimate estimate;
};

struct Comparison {
  uint64_t aReports = 0;
  uint64_t bReports = 0;
  size_t compared = 0;           // items with enough reports in both groups
  std::vector<CompareRow> rows;  // the changes listed, largest first
};

Comparison CompareFleets(const FleetFigures& a, const FleetFigures& b, const CompareOptions& options);

void PrintComparison(const Comparison& c, const CompareOptions& options, std::ostream& out);

// "compare A B": the command line of CompareFleets; the code it exits with
// goes to exitCode.
void AddCompareCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
