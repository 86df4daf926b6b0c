#pragma once
// "diff": what changed between two reports of one machine.
#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

#include "report/report_reader.h"

namespace CLI {
class App;
}

namespace psp::tool {

// A process of both reports, matched by image path (any case) and command
// line; several alike are paired in start order.
struct MatchedProcess {
  size_t oldRecord;
  size_t newRecord;
  std::optional<int64_t> startDelta;  // new minus old; none when either lacks it
  std::optional<int64_t> cpuDelta;
};

struct ReportDiff {
  std::vector<size_t> gone;   // records of the old report only
  std::vector<size_t> added;  // records of the new report only
  std::vector<MatchedProcess> matched;  // largest change first
  size_t oldUnnamed = 0;  // records with neither image path nor command line
  size_t newUnnamed = 0;
};

ReportDiff DiffReports(const report::Report& oldReport, const report::Report& newReport);

void Diff(const report::Report& oldReport, const report::Report& newReport, size_t width,
          std::ostream& out);

// "diff OLD NEW": the command line of Diff; the code it exits with goes to exitCode.
void AddDiffCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
