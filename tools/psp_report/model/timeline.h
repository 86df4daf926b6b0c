#pragma once
// The timeline of one boot as plain values: the window of time, the rows in
// order (siblings of one image collapsed into one row), their labels, and
// the records that cannot be placed on a time axis. Every picture of a
// timeline (the SVG of "plot", a page) draws from this, so they agree.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_reader.h"

namespace psp::tool {

class BootModel;

// One end of the window as typed: seconds from boot, or (for the end only)
// "collection", the moment the report was taken.
struct TimeBound {
  bool collection = false;
  double seconds = 0;
};

// Largest bound accepted, in seconds (about 31 years of uptime).
inline constexpr double kMaxBoundSeconds = 1e9;

// Parses "--from"/"--until" text: a finite number of seconds from 0 to
// kMaxBoundSeconds, or "collection" where allowed. Returns the error to show
// ("" when the text is fine).
std::string ParseTimeBound(std::string_view text, bool collectionAllowed, TimeBound& out);

enum class TimelineOrder {
  kStart,  // every row by its first start
  kTree,   // what launched what: each row under its parent's, siblings by start
};

struct TimelineOptions {
  std::optional<TimeBound> from;  // default: chosen from the starts drawn
  std::optional<TimeBound> until;
  TimelineOrder order = TimelineOrder::kStart;
  bool expand = false;      // one row per process, no collapsing
  std::string grep;         // only processes whose image path or command line holds it
  std::optional<int64_t> minCpuMs;  // only processes with at least this CPU time
  // Only this many rows: those with the most CPU time among the selected
  // processes that started inside the bounds given.
  std::optional<size_t> top;
};

// The reason the options cannot make a window for this report ("" when they
// can): the end must come after the beginning.
std::string WindowError(const TimelineOptions& options, const report::ReportHeader& header);

// One process of a row.
struct TimelineMember {
  size_t record = 0;  // index into the report's records
  uint32_t processId = 0;
  int64_t startMs = 0;
  std::optional<int64_t> cpuMs;  // none: not measured
};

struct TimelineRow {
  // Processes of one image launched by one parent, in start order; one
  // process unless collapsed.
  std::vector<TimelineMember> members;
  std::string name;       // "svchost.exe", "msedge.exe ×114", "(no image)"
  std::string startText;  // "4.012 s", or "3.210–9.880 s" for a collapsed row
  // The fewest, shortest words of the command line that tell this row from
  // the other rows of its image ("-k netsvcs"); "" when nothing does.
  std::string distinct;
  size_t depth = 0;      // nesting under TimelineOrder::kTree, else 0
  bool context = false;  // not selected itself: kept as the ancestor of a selected row
  int64_t firstStartMs = 0;
  int64_t lastStartMs = 0;
  // CPU time of the members, summed; none when no member's was measured.
  std::optional<int64_t> cpuMs;
  size_t cpuUnknown = 0;  // members whose CPU time was not measured
};

// A record that has no place on a time axis.
struct ApartRecord {
  size_t record = 0;
  uint32_t processId = 0;
  std::string name;  // image name, "(no image)" when there is none
  std::string why;   // "negative start tick (-250 ms)", "no start time: OpenProcess (5)"
};

struct Timeline {
  TimelineOrder order = TimelineOrder::kStart;
  double fromMs = 0;
  double untilMs = 1000;
  std::vector<TimelineRow> rows;
  std::vector<ApartRecord> apart;  // report order
  size_t shown = 0;          // processes in rows that are not context
  size_t filteredOut = 0;    // left out by grep, minimum CPU time or top
  size_t outsideWindow = 0;  // selected, but started outside a window that was given
  int64_t maxCpuMs = 0;      // the largest row's CPU time
  // The collection's tick, when it falls inside the window.
  std::optional<double> collectionMs;
};

// The timeline of a report. Options must pass WindowError; the window is
// the given one, or else the first to the last start drawn with a margin.
Timeline BuildTimeline(const BootModel& model, const TimelineOptions& options);

// Grid lines of the axis: round steps (1, 2, 5, ... ms, 1 s, 2 s, 5 s, 10 s,
// 15 s, 30 s, minutes, hours, days) giving at most maxCount lines inside the
// window.
std::vector<double> AxisTicks(double fromMs, double untilMs, size_t maxCount);
// The steps, in ms, smallest first; past the last, whole days.
const std::vector<double>& AxisSteps();
// A tick's text with as many decimals as the step needs: "3275.2 s", "30 s".
std::string TickText(double ms, double stepMs);
// Those decimals: 0 from a step of 1 s, 1 from 100 ms, 2 from 10 ms, else 3.
int TickDecimals(double stepMs);

}  // namespace psp::tool
