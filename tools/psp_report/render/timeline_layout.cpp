#include "tools/psp_report/render/timeline_layout.h"

#include <algorithm>

#include "tools/psp_report/text/utf8_text.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

// Label columns are as wide as their widest text, up to these many columns.
constexpr size_t kMaxNameColumns = 34;
constexpr size_t kMaxDistinctColumns = 36;
constexpr double kColumnGap = 12;
constexpr double kChartGap = 14;

double TextPx(const std::string& s) { return static_cast<double>(DisplayWidth(s)) * kTimelineColumnPx; }

double IndentPx(const TimelineRow& row) {
  return kTimelineIndentPx * static_cast<double>(std::min(row.depth, kTimelineMaxIndent));
}

std::string CpuLabel(const TimelineRow& row) {
  if (!row.cpuMs) return std::string(kNotAvailable);
  return std::to_string(*row.cpuMs) + (row.cpuUnknown ? "+" + std::string(kNotAvailable) : "");
}

TimelineColumns ColumnsFor(const Timeline& t, const std::vector<TimelineRowLabels>& labels) {
  double name = TextPx(kTimelineNameTitle), start = TextPx(kTimelineStartTitle), cpu = TextPx(kTimelineCpuTitle),
         distinct = 0;
  for (size_t k = 0; k < t.rows.size(); ++k) {
    const TimelineRow& row = t.rows[k];
    name = std::max(name, IndentPx(row) + TextPx(row.name));
    start = std::max(start, TextPx(labels[k].start));
    cpu = std::max(cpu, TextPx(labels[k].cpu));
    if (!row.distinct.empty()) distinct = std::max(distinct, TextPx(row.distinct));
  }
  TimelineColumns c;
  c.nameWidth = std::min(name, kTimelineColumnPx * static_cast<double>(kMaxNameColumns));
  c.startRight = kTimelineLeft + c.nameWidth + kColumnGap + start;
  c.cpuRight = c.startRight + kColumnGap + cpu;
  c.distinctLeft = c.cpuRight + kColumnGap;
  if (distinct > 0) distinct = std::max(distinct, TextPx(kTimelineDistinctTitle));
  c.distinctWidth = std::min(distinct, kTimelineColumnPx * static_cast<double>(kMaxDistinctColumns));
  c.chartLeft = c.distinctLeft + c.distinctWidth + kChartGap;
  return c;
}

std::vector<TimelineMark> MarksOf(const Timeline& t, const BootLandmarks& landmarks) {
  std::vector<TimelineMark> marks;
  for (const auto& [key, mark] : {std::pair{"desktop", &landmarks.landmarks[kExplorerLandmark]},
                                  std::pair{"settled", &landmarks.lastStart}, std::pair{"collector", &landmarks.collector}}) {
    if (!mark->startMs) continue;
    const double ms = static_cast<double>(*mark->startMs);
    if (ms >= t.fromMs && ms <= t.untilMs) marks.push_back({key, ms});
  }
  std::stable_sort(marks.begin(), marks.end(), [](const TimelineMark& a, const TimelineMark& b) { return a.ms < b.ms; });
  return marks;
}

std::vector<LegendEntry> LegendOf(const Timeline& t, const std::vector<TimelineMark>& marks) {
  bool cpuBar = false, notMeasured = false, collapsed = false, cut = false, context = false;
  for (const TimelineRow& row : t.rows) {
    if (row.cpuUnknown) notMeasured = true;
    if (row.members.size() > 1) collapsed = true;
    if (row.context) context = true;
    for (const TimelineMember& m : row.members) {
      if (!HasCpuBar(m, t)) continue;
      cpuBar = true;
      if (CpuBarEnd(m) > t.untilMs) cut = true;
    }
  }
  std::vector<LegendEntry> legend{{"start", "start of a process"}};
  if (cpuBar) legend.push_back({"cpu", "CPU time it used, drawn to the time scale from its start"});
  if (notMeasured) legend.push_back({"not-measured", "CPU time not measured (0 is drawn as no bar)"});
  if (collapsed)
    legend.push_back(
        {"collapsed", "\u00d7N: N processes of one image and parent; a tick and a bar each, CPU column their total"});
  if (cut) legend.push_back({"cut", "CPU time running past the window's end"});
  if (t.collectionMs) legend.push_back({"collection", "collection of the report"});
  if (!marks.empty()) {
    std::string words = "the headline's moments: ";
    for (size_t k = 0; k < marks.size(); ++k) words += (k == 0 ? "" : ", ") + marks[k].key;
    legend.push_back({"marks", std::move(words)});
  }
  if (context) legend.push_back({"context", "grey: not selected, shown as the parent of a selected process"});
  return legend;
}

}  // namespace

std::string FitToPx(const std::string& text, double px) {
  // Widths are whole columns times kTimelineColumnPx; the epsilon keeps them whole.
  return FitToWidth(text, static_cast<size_t>(std::max(1.0, px / kTimelineColumnPx + 1e-6)));
}

bool HasCpuBar(const TimelineMember& m, const Timeline& t) {
  const double start = static_cast<double>(m.startMs);
  return m.cpuMs && *m.cpuMs > 0 && start >= t.fromMs && start <= t.untilMs;
}

double CpuBarEnd(const TimelineMember& m) { return static_cast<double>(m.startMs) + static_cast<double>(*m.cpuMs); }

TimelineLayout LayOutTimeline(const Timeline& t, const BootLandmarks& landmarks) {
  TimelineLayout layout;
  layout.marks = MarksOf(t, landmarks);
  layout.rows.resize(t.rows.size());
  for (size_t k = 0; k < t.rows.size(); ++k) {
    layout.rows[k].start = t.rows[k].startText;
    layout.rows[k].cpu = CpuLabel(t.rows[k]);
  }
  layout.columns = ColumnsFor(t, layout.rows);
  for (size_t k = 0; k < t.rows.size(); ++k) {
    const TimelineRow& row = t.rows[k];
    TimelineRowLabels& labels = layout.rows[k];
    const double indent = IndentPx(row);
    labels.nameX = kTimelineLeft + indent;
    std::string name = row.name;
    if (row.depth > kTimelineMaxIndent) name = "(" + std::to_string(row.depth) + ") " + name;
    // A collapsed row's name keeps its count (" ×12") when it is cut.
    const std::string count = row.members.size() > 1 ? " \u00d7" + std::to_string(row.members.size()) : "";
    const double px = layout.columns.nameWidth - indent;
    labels.name = FitKeepingSuffix(name, count, static_cast<size_t>(std::max(1.0, px / kTimelineColumnPx + 1e-6)));
    if (!row.distinct.empty()) labels.distinct = FitToPx(row.distinct, layout.columns.distinctWidth);
  }
  layout.legend = LegendOf(t, layout.marks);
  const std::vector<double> ticks = AxisTicks(t.fromMs, t.untilMs, kTimelineMaxTicks);
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : t.untilMs - t.fromMs;
  for (double at : ticks) layout.ticks.push_back({at, TickText(at, step)});
  return layout;
}

std::string RowCpuTotalText(const TimelineRow& row) {
  if (!row.cpuMs) return std::string(kNotAvailable);
  std::string s = MsText(row.cpuMs) + " in all";
  if (row.cpuUnknown) s += " (" + std::to_string(row.cpuUnknown) + " not measured)";
  return s;
}

std::string ApartHeading(size_t records) {
  return "Not drawn: " + Counted(records, "process", "processes") + " without a start time that can be placed on the axis";
}

}  // namespace psp::tool
