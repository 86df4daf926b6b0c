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
#include "tools/psp_report/model/report_diff.h"

namespace CLI {
class App;
}

namespace psp::tool {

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
