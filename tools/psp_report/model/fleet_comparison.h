#pragma once
// Two fleets side by side (boots before and after an update, two hardware
// models), with the machine as the unit: upload copies name their machine,
// a boot that arrives twice counts once, and each figure takes one value per
// machine (the median over its boots). Per image: its first start (the
// earliest of its processes in a boot), its CPU total (all its processes in
// a boot) and the share of machines that run it; of each boot its last
// start, its number of processes and of failed records; of each group its
// failed collections. Every figure is tested (rank tests for the location,
// the share above the pooled 90th percentile for the tail, Fisher's exact
// test for shares), and the findings are chosen among all of them by one
// Benjamini-Hochberg step. Both "compare" and the compare page take their
// findings from here, as may any command that compares two groups.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/compare_statistics.h"
#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/model/rank_tests.h"

namespace psp::tool {

struct CompareOptions {
  int64_t minDelta = 0;       // a listed shift is at least this large (ms, or a count)
  uint64_t minMachines = 5;   // in each group (or pairs), for a figure to be tested
  double falseDiscoveryRate = 0.05;
  bool unpaired = false;      // never compare machines with themselves
};

// The measures, as named in every output.
inline constexpr const char* kFirstStart = "first start";
inline constexpr const char* kCpuTotal = "cpu total";
inline constexpr const char* kLastStart = kLastStartName;
inline constexpr const char* kProcesses = "processes";
inline constexpr const char* kFailedRecords = kFailedRecordsName;
inline constexpr const char* kShareMeasure = "share";
inline constexpr const char* kFailedCollections = "failed collections";
inline constexpr const char* kBootKey = "boot";

// The kinds of test, as named in every output.
inline constexpr const char* kShiftTest = "shift";  // location: rank-sum, or signed-rank when paired
inline constexpr const char* kTailTest = "tail";    // share above the pooled 90th percentile
inline constexpr const char* kShareTest = "share";  // share of machines (or of reports, for failed collections)

// A nearest-rank 90th percentile below the largest value needs this many.
inline constexpr uint64_t kP90Needs = 10;

// What is compared: an image's first start, CPU total or share, or a boot figure.
struct CompareItem {
  std::string key;      // case-folded image name, or "boot"
  std::string measure;  // kFirstStart, kCpuTotal, kShareMeasure; kLastStart, kProcesses, kFailedRecords, kFailedCollections
  auto operator<=>(const CompareItem&) const = default;
};

// One group's figures, boot by boot, until they are compared.
class FleetFigures {
 public:
  // A readable report; path names its machine when it is an upload copy's
  // name, otherwise the file is a machine of its own.
  void Add(const std::string& path, const report::Report& report);
  // A file of the group that could not be read.
  void AddUnreadable() { ++unreadable_; }
  // Another part of the same group, read apart (on another core): the
  // result is the same as if its reports had been added here, in any order.
  void Merge(const FleetFigures& other);

  uint64_t files() const { return readable_ + unreadable_; }
  uint64_t reports() const { return readable_; }
  // Boots that came again (same machine, same boot time): each counted once,
  // the copy with the first path in byte order kept.
  uint64_t duplicates() const { return readable_ - boots_.size(); }

  // One value per machine for each figure.
  struct Machines {
    std::vector<std::string> ids;  // machine identifiers (a file's own path for other names), sorted
    // For each item, (machine index, value) by machine index.
    std::map<CompareItem, std::vector<std::pair<uint32_t, int64_t>>> values;
    std::map<std::string, uint64_t> presence;  // machines that run the image, by case-folded name
    uint64_t withRecords = 0;                  // machines with at least one boot that has records
    uint64_t boots = 0;                        // distinct boots
    uint64_t failedCollections = 0;            // distinct boots without records
  };
  Machines ByMachine() const;

  // Of each image's spellings seen, the last in byte order (as summary), by
  // case-folded name.
  const std::map<std::string, std::string>& names() const { return names_; }

 private:
  struct Value {
    uint32_t image;  // index into imageKeys_, or kBootImage
    uint8_t measure;
    int64_t value;
  };
  struct Boot {
    std::string path;
    std::vector<Value> values;
    std::vector<uint32_t> images;  // present, by index into imageKeys_
  };
  static constexpr uint32_t kBootImage = UINT32_MAX;
  uint32_t ImageIndex(const std::string& key);
  void Keep(std::pair<std::string, uint64_t> key, Boot boot);

  // By machine and boot time.
  std::map<std::pair<std::string, uint64_t>, Boot> boots_;
  std::vector<std::string> imageKeys_;
  std::unordered_map<std::string, uint32_t> imageIndex_;
  std::map<std::string, std::string> names_;
  ImageNameCache cache_;
  uint64_t readable_ = 0;
  uint64_t unreadable_ = 0;
};

// What each group held.
struct GroupFacts {
  uint64_t files = 0;
  uint64_t reports = 0;      // readable
  uint64_t duplicates = 0;   // boots that came again, dropped
  uint64_t machines = 0;     // distinct
  uint64_t boots = 0;        // distinct readable boots
  uint64_t failedCollections = 0;
  uint64_t withRecords = 0;  // machines with records
};

// One figure tested, listed or not.
struct TestedFigure {
  CompareItem item;
  std::string name;  // what the row is about, as shown
  std::string kind;  // kShiftTest, kTailTest, kShareTest
  std::string test;  // "rank-sum", "signed-rank", "fisher"
  std::string unit;  // "ms", or "" for counts and shares
  uint64_t aCount = 0;  // machines in the test (pairs, when paired; boots, for failed collections)
  uint64_t bCount = 0;
  // Shift: the rank test; tail and share: the shares of Fisher's test.
  LocationShift location;
  ShareShift share;
  int64_t threshold = 0;  // tail: the pooled 90th percentile
  // Of the machines' values, where each group has what they need.
  std::optional<int64_t> aMedian, bMedian, aP90, bP90;
  double p = 1;
  double adjustedP = 1;
  bool listed = false;
  // What a listed row says moved: the estimate of a shift, the difference
  // of the 90th percentiles for a tail, the share's difference.
  double Moved() const;
};

struct Comparison {
  GroupFacts a, b;
  bool paired = false;          // machines compared with themselves
  uint64_t machinesInBoth = 0;
  std::vector<TestedFigure> figures;  // every figure tested, figures then images' shares, then failed collections
  // Listed: by the size of what moved, largest first.
  std::vector<TestedFigure> changes;   // shifts and tails
  std::vector<TestedFigure> appeared;  // images in B's machines only
  std::vector<TestedFigure> vanished;  // images in A's machines only
  std::vector<TestedFigure> shares;    // images in both whose share moved
  std::optional<TestedFigure> failedCollections;  // tested whenever both groups have a boot
  size_t Listed() const;
};

// Compares two groups; neither may be without readable reports (a command
// says so instead of comparing).
Comparison CompareFleets(const FleetFigures& a, const FleetFigures& b, const CompareOptions& options);

// When most machines (more than half of each group) are in both groups, the
// comparison pairs them unless told not to.
bool PairsMachines(uint64_t inBoth, uint64_t aMachines, uint64_t bMachines);

// What the findings control, in words, for every output that lists them.
std::string ControlledText(const CompareOptions& options);

}  // namespace psp::tool
