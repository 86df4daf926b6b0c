#pragma once
// "diff": what changed between two reports of one machine.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_reader.h"

namespace CLI {
class App;
}

namespace psp::tool {

// A command line with what changes from one start to the next taken out:
// quotes, GUIDs and numbers removed, spaces collapsed and trimmed, case folded.
std::string NormalisedCommandLine(std::u16string_view commandLine);

// A process of both reports: first matched by image path (any case) and
// normalised command line, then the rest of each image paired in start order.
struct MatchedProcess {
  size_t oldRecord;
  size_t newRecord;
  std::optional<int64_t> startDelta;  // new minus old; none when either lacks it
  std::optional<int64_t> cpuDelta;
};

struct ReportDiff {
  std::vector<size_t> gone;   // records of the old report only, in file order
  std::vector<size_t> added;  // records of the new report only, in file order
  std::vector<MatchedProcess> matched;  // largest change first
  size_t oldUnnamed = 0;  // records with neither image path nor command line
  size_t newUnnamed = 0;
};

ReportDiff DiffReports(const report::Report& oldReport, const report::Report& newReport);

// The larger of a match's two changes, by magnitude; -1 when neither is known.
int64_t LargestChange(const MatchedProcess& m);

struct DiffOptions {
  size_t width = 0;        // lines are cut to this many columns; 0: not cut
  int64_t minDeltaMs = 1;  // matched processes that changed less are not listed
  size_t top = 0;          // at most this many changed processes listed; 0: all
};

// The same as one JSON document: {"old", "new" (the reports table's rows),
// "figures" [{"column", "old", "new", "change"}], "added", "gone" (records),
// "changed" [records of the new report with "oldRecord",
// "startTickMsChange", "cpuTimeMsChange"], "matched", "oldUnnamed",
// "newUnnamed"}.
void DiffJson(const std::string& oldPath, const report::Report& oldReport, const std::string& newPath,
              const report::Report& newReport, const DiffOptions& options, std::ostream& out);

// First the headline (landmarks, process count, total CPU), then the new and
// the gone processes, then the changed ones, largest change first.
void Diff(const report::Report& oldReport, const report::Report& newReport, const DiffOptions& options,
          std::ostream& out);

// "diff OLD NEW": the command line of Diff; the code it exits with goes to exitCode.
void AddDiffCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
