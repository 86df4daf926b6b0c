#pragma once
// Per image name across many reports: how often it appears, how its start
// and CPU times spread, and how many of its records lack a figure. Reports
// are added one at a time and dropped; what is kept grows with the number of
// image names, not of reports. For "summary" and the fleet's page.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/model/quantiles.h"

namespace psp::tool {

enum class SummarySort { kStart, kCpu, kCount };

struct SummaryOptions {
  SummarySort sort = SummarySort::kStart;
  size_t top = 0;           // 0: every image
  uint64_t minReports = 0;  // images seen in fewer reports are left out
  std::string grep;         // kept: images whose name holds it (any case)
  bool json = false;        // as one JSON document
};

struct ImageSummary {
  std::string name;      // of the spellings seen, the last in byte order (lower case wins)
  std::string key;       // the case-folded name that groups them (the exports' imageKey)
  uint64_t reports = 0;  // reports it appears in
  uint64_t records = 0;
  uint64_t failed = 0;   // records with a failure stage
  uint64_t missing = 0;  // records without a start (or with a negative one) or without CPU time
  Quantiles startMs;     // non-negative start ticks only
  Quantiles cpuMs;
};

class Summary {
 public:
  void Add(const report::Report& report);
  // Another's reports, as if added here.
  void Merge(const Summary& other);
  uint64_t reports() const { return reports_; }
  uint64_t images() const { return images_.size(); }
  // Records whose image path is empty (not read, or never known).
  uint64_t unnamed() const { return unnamed_; }
  // The images options keep, in their order: start: median start, earliest
  // first, images without a start last; cpu: median CPU, largest first;
  // count: reports, most first. Ties by name.
  std::vector<const ImageSummary*> Rows(const SummaryOptions& options = {}) const;

 private:
  struct Entry {
    ImageSummary summary;
    uint64_t lastReport = 0;  // 1-based number of the last report that counted it
  };
  Entry& EntryOf(const report::ReportRecord& r);

  std::unordered_map<std::string, Entry> images_;  // by case-folded name
  ByStoredName<Entry*> byStoredName_;              // each spelling seen, to its entry
  uint64_t reports_ = 0;
  uint64_t unnamed_ = 0;
};

}  // namespace psp::tool
