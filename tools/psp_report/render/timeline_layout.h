#pragma once
// Where the texts of a timeline go, worked out once for both of its
// drawings (the SVG of "plot" and the report's page): the label columns
// sized by display width, each row's texts cut to them, and the legend's
// entries for what the chart holds. The drawings add only the time axis.
#include <cstddef>
#include <string>
#include <vector>

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/timeline.h"

namespace psp::tool {

// Labels are set in an 11 px monospace font, so columns of text can be cut
// to a width: DejaVu Sans Mono advances 0.602 em per column.
inline constexpr double kTimelineColumnPx = 6.63;
inline constexpr double kTimelineLeft = 12;       // the name column's left edge
inline constexpr double kTimelineRowHeight = 14;
inline constexpr double kTimelineIndentPx = 10;   // per level of a tree
inline constexpr size_t kTimelineMaxIndent = 12;  // deeper rows say their depth instead

// Where the label columns and the chart sit: name, start and CPU time
// (right-aligned), the distinguishing words (none wide when no row has any),
// then the chart.
struct TimelineColumns {
  double nameWidth = 0;
  double startRight = 0;
  double cpuRight = 0;
  double distinctLeft = 0;
  double distinctWidth = 0;
  double chartLeft = 0;
};

// A row's texts as drawn, each cut to its column.
struct TimelineRowLabels {
  double nameX = 0;
  std::string name;      // "(14) " before it when deeper than kTimelineMaxIndent
  std::string start;     // TimelineRow::startText
  std::string cpu;       // "1234", "1234+n/a", "n/a"
  std::string distinct;  // "" when nothing tells the row apart
};

// One entry of the legend: what is drawn (a key the drawings know) and its words.
struct LegendEntry {
  std::string key;  // "start", "cpu", "not-measured", "collapsed", "cut", "collection", "marks", "context"
  std::string words;
};

// A line of the time axis and its text.
struct AxisTick {
  double ms = 0;
  std::string text;  // "3275.2 s", "30 s"
};

inline constexpr size_t kTimelineMaxTicks = 12;

// A moment of the boot drawn across the rows, named by its key: "desktop"
// (explorer's first start), "settled" (the last start) or "collector" (the
// collecting program's own start), as the headline names them.
struct TimelineMark {
  std::string key;
  double ms = 0;
};

struct TimelineLayout {
  TimelineColumns columns;
  std::vector<AxisTick> ticks;          // of the whole window
  std::vector<TimelineRowLabels> rows;  // as Timeline::rows
  std::vector<LegendEntry> legend;      // of the whole window
  std::vector<TimelineMark> marks;      // those inside the window, in time order
};

TimelineLayout LayOutTimeline(const Timeline& t, const BootLandmarks& landmarks);

// The column titles, as both drawings write them.
inline constexpr const char* kTimelineNameTitle = "process";
inline constexpr const char* kTimelineStartTitle = "start, s";
inline constexpr const char* kTimelineCpuTitle = "CPU, ms";
inline constexpr const char* kTimelineDistinctTitle = "differs by";

// Text cut to px at kTimelineColumnPx a column (at least one column).
std::string FitToPx(const std::string& text, double px);

// The CPU time of a row of many processes, as both drawings' details say it:
// "120 ms in all (2 not measured)", or "n/a".
std::string RowCpuTotalText(const TimelineRow& row);
// The heading of the processes left off the axis: "Not drawn: 3 processes
// without a start time that can be placed on the axis".
std::string ApartHeading(size_t records);

// A member has a CPU bar when it used CPU time and started inside the
// window; the bar ends its CPU time after its start (summed as doubles: a
// report may hold any 64-bit value).
bool HasCpuBar(const TimelineMember& m, const Timeline& t);
double CpuBarEnd(const TimelineMember& m);

}  // namespace psp::tool
