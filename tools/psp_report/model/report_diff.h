#pragma once
// What changed between two reports of one machine: the processes of both,
// matched, and those of only one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_reader.h"

namespace psp::tool {

class BootModel;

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

ReportDiff DiffReports(const BootModel& oldModel, const BootModel& newModel);

// The larger of a match's two changes, by magnitude; -1 when neither is known.
int64_t LargestChange(const MatchedProcess& m);

// b - a, saturating; none when either is absent.
std::optional<int64_t> Delta(std::optional<int64_t> a, std::optional<int64_t> b);

}  // namespace psp::tool
