#pragma once
// "summary": per image name across many reports, how often it appears and
// how its start and CPU times spread. Reports are added one at a time and
// dropped; what is kept grows with the number of image names, not of reports.
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/quantiles.h"

namespace CLI {
class App;
}

namespace psp::tool {

struct ImageSummary {
  std::string name;       // as first seen
  uint64_t reports = 0;   // reports it appears in
  uint64_t records = 0;
  Quantiles startMs;      // non-negative start ticks only
  Quantiles cpuMs;
};

class Summary {
 public:
  void Add(const report::Report& report);
  uint64_t reports() const { return reports_; }
  // Sorted by median start; images without any start time last.
  std::vector<const ImageSummary*> Sorted() const;
  void Print(std::ostream& out) const;

 private:
  struct Entry {
    ImageSummary summary;
    uint64_t lastReport = 0;  // 1-based number of the last report that counted it
  };
  std::unordered_map<std::string, Entry> images_;  // by name folded to lower case
  uint64_t reports_ = 0;
};

// "summary FILE|DIR...": the command line of Summary; the code it exits with
// goes to exitCode.
void AddSummaryCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
