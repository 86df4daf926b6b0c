#include "tools/psp_report/render/timeline_svg.h"

#include "tools/psp_report/model/boot_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/render/timeline_layout.h"
#include "tools/psp_report/text/utf8_text.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

constexpr double kWidth = 1500;
constexpr double kLeft = kTimelineLeft;
constexpr double kChartRight = kWidth - 24;
constexpr double kRowHeight = kTimelineRowHeight;
constexpr double kBandHeight = 18;  // a line of axis labels
constexpr size_t kRowsPerBand = 40;
constexpr size_t kMembersInTitle = 25;

constexpr const char* kInk = "#222222";
constexpr const char* kMuted = "#666666";
constexpr const char* kMarkColour = "#1f3a93";
constexpr const char* kCpuColour = "#f28e2b";
constexpr const char* kGridColour = "#e2e2e2";
constexpr const char* kStripe = "#f3f5f9";
constexpr const char* kCollectionColour = "#c0392b";
constexpr const char* kMomentColour = "#2e7d32";
constexpr const char* kCollectorColour = "#7b5ea7";

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

double TextPx(const std::string& s) { return static_cast<double>(DisplayWidth(s)) * kTimelineColumnPx; }

class Canvas {
 public:
  Canvas(const Timeline& t, const TimelineColumns& columns) : t_(t), left_(columns.chartLeft) {}
  double X(double ms) const {
    const double f = (ms - t_.fromMs) / (t_.untilMs - t_.fromMs);
    return left_ + std::clamp(f, 0.0, 1.0) * (kChartRight - left_);
  }
  bool Inside(double ms) const { return ms >= t_.fromMs && ms <= t_.untilMs; }

 private:
  const Timeline& t_;
  double left_;
};

std::string MemberLine(const BootModel& model, const TimelineMember& m) {
  return "pid " + std::to_string(m.processId) + "  start " + MsText(m.startMs) + "  cpu " +
         MsText(m.cpuMs) + "  " + model.CommandLine(m.record);
}

std::string RowTitle(const BootModel& model, const TimelineRow& row) {
  const report::ReportRecord& first = *model[row.members.front().record].stored;
  std::string s = row.name + (row.context ? "  (shown as the parent of selected processes)" : "");
  if (row.members.size() == 1) {
    s += "\npid " + std::to_string(first.processId) + "  parent " + std::to_string(first.parentProcessId) +
         "\nstart " + MsText(row.firstStartMs) + "  cpu " + MsText(row.cpuMs);
    const std::string stage = StageWithError(first);
    if (!stage.empty()) s += "  failure " + stage;
    return s + "\n" + ToPrintableUtf8(first.imagePath) + "\n" + model.CommandLine(row.members.front().record);
  }
  s += " under parent " + std::to_string(first.parentProcessId);
  s += "\nstarts " + row.startText + "  cpu " + RowCpuTotalText(row);
  s += "\n" + ToPrintableUtf8(first.imagePath);
  for (size_t k = 0; k < row.members.size() && k < kMembersInTitle; ++k)
    s += "\n" + MemberLine(model, row.members[k]);
  if (row.members.size() > kMembersInTitle)
    s += "\n... and " + std::to_string(row.members.size() - kMembersInTitle) + " more";
  return s;
}

void WriteAxisBand(const std::vector<AxisTick>& ticks, const Canvas& c, double y, std::ostream& out) {
  out << "<g class=\"axis\" fill=\"" << kMuted << "\" text-anchor=\"middle\">";
  for (const AxisTick& tick : ticks)
    out << "<text x=\"" << Num(c.X(tick.ms)) << "\" y=\"" << Num(y + 13) << "\">" << tick.text << "</text>";
  out << "</g>\n";
}

// Entries side by side, wrapped to the picture's width.
class Legend {
 public:
  explicit Legend(double top) : top_(top), x_(kLeft), y_(top) {}
  void Add(const std::string& drawing, const std::string& words) {
    const double width = 26 + TextPx(words) + 24;
    if (x_ > kLeft && x_ + width > kWidth - kLeft) {
      x_ = kLeft;
      y_ += kLineHeight;
    }
    body_ << "<g transform=\"translate(" << Num(x_) << ' ' << Num(y_) << ")\">" << drawing << "<text x=\"26\" y=\"10\">"
          << XmlEscape(words) << "</text></g>\n";
    x_ += width;
  }
  double Height() const { return y_ - top_ + kLineHeight; }
  std::string Svg() const { return "<g class=\"legend\" fill=\"" + std::string(kInk) + "\">\n" + body_.str() + "</g>\n"; }

 private:
  static constexpr double kLineHeight = 17;
  double top_, x_, y_;
  std::ostringstream body_;
};

const std::string kMarkDrawing = std::string("<rect x=\"10\" y=\"0\" width=\"2\" height=\"12\" fill=\"") + kMarkColour + "\"/>";

// The drawing of each legend entry, by its key.
std::string LegendDrawing(const std::string& key) {
  if (key == "cpu")
    return std::string("<rect x=\"10\" y=\"3\" width=\"14\" height=\"6\" fill=\"") + kCpuColour + "\"/>" + kMarkDrawing;
  if (key == "not-measured")
    return std::string("<text x=\"0\" y=\"10\" fill=\"") + kMuted + "\" font-style=\"italic\">n/a</text>";
  if (key == "collapsed")
    return std::string("<g fill=\"") + kMarkColour + "\"><rect x=\"2\" y=\"5.5\" width=\"20\" height=\"1\"/>" +
           "<rect x=\"2\" y=\"2\" width=\"1\" height=\"9\"/><rect x=\"9\" y=\"2\" width=\"1\" height=\"9\"/>" +
           "<rect x=\"21\" y=\"2\" width=\"1\" height=\"9\"/></g>";
  if (key == "cut") return std::string("<path d=\"M4 3h14l4 3l-4 3h-14z\" fill=\"") + kCpuColour + "\"/>";
  if (key == "collection")
    return std::string("<line x1=\"12\" y1=\"0\" x2=\"12\" y2=\"12\" stroke=\"") + kCollectionColour +
           "\" stroke-dasharray=\"3 2\"/>";
  if (key == "marks")
    return std::string("<line x1=\"12\" y1=\"0\" x2=\"12\" y2=\"12\" stroke=\"") + kMomentColour +
           "\" stroke-width=\"1.5\"/>";
  if (key == "context") return std::string("<text x=\"0\" y=\"10\" fill=\"") + kMuted + "\">abc</text>";
  return kMarkDrawing;
}

// A bar of CPU time from a start; cut at the window's end with an arrow.
void WriteCpuBar(const TimelineMember& m, double y, const Canvas& c, const Timeline& t, double opacity,
                 std::ostream& out) {
  const double end = CpuBarEnd(m);
  const double x0 = c.X(static_cast<double>(m.startMs));
  out << (opacity < 1 ? "<g fill-opacity=\"" + Num(opacity) + "\">" : std::string("<g>"));
  if (end > t.untilMs)
    out << "<path d=\"M" << Num(x0) << ' ' << Num(y) << "H" << Num(kChartRight) << "l5 3l-5 3H" << Num(x0)
        << "z\" fill=\"" << kCpuColour << "\"/>";
  else
    out << "<rect x=\"" << Num(x0) << "\" y=\"" << Num(y) << "\" width=\"" << Num(std::max(1.0, c.X(end) - x0))
        << "\" height=\"6\" fill=\"" << kCpuColour << "\"/>";
  out << "</g>";
}

void WriteRow(const BootModel& model, const TimelineRow& row, const TimelineRowLabels& labels, size_t index,
              double y, const TimelineColumns& columns, const Canvas& c, const Timeline& t, std::ostream& out) {
  out << "<g><title>" << XmlEscape(RowTitle(model, row)) << "</title>";
  if (index % 2 == 1)
    out << "<rect x=\"0\" y=\"" << Num(y) << "\" width=\"" << Num(kWidth) << "\" height=\"" << Num(kRowHeight)
        << "\" fill=\"" << kStripe << "\"/>";
  const double baseline = y + kRowHeight - 3.5;
  out << "<text x=\"" << Num(labels.nameX) << "\" y=\"" << Num(baseline) << "\" fill=\""
      << (row.context ? kMuted : kInk) << "\">" << XmlEscape(labels.name) << "</text>";
  out << "<g fill=\"" << kMuted << "\" text-anchor=\"end\"><text x=\"" << Num(columns.startRight) << "\" y=\""
      << Num(baseline) << "\">" << XmlEscape(labels.start) << "</text><text x=\"" << Num(columns.cpuRight)
      << "\" y=\"" << Num(baseline) << "\">" << labels.cpu << "</text></g>";
  if (!labels.distinct.empty())
    out << "<text x=\"" << Num(columns.distinctLeft) << "\" y=\"" << Num(baseline) << "\" fill=\"" << kMuted << "\">"
        << XmlEscape(labels.distinct) << "</text>";

  // Bars under the marks; a collapsed row's overlap, so each is see-through.
  const bool lone = row.members.size() == 1;
  for (const TimelineMember& m : row.members)
    if (HasCpuBar(m, t)) WriteCpuBar(m, y + 4, c, t, lone ? 1 : 0.45, out);
  const double first = static_cast<double>(row.firstStartMs);
  if (!row.cpuMs && c.Inside(first))
    out << "<text x=\"" << Num(c.X(first) + 4) << "\" y=\"" << Num(baseline) << "\" fill=\"" << kMuted
        << "\" font-style=\"italic\">n/a</text>";

  // Marks: one per start, joined by a line for a collapsed row.
  out << "<g fill=\"" << (row.context ? kMuted : kMarkColour) << "\">";
  if (!lone && row.lastStartMs > row.firstStartMs) {
    const double xa = c.X(first), xb = c.X(static_cast<double>(row.lastStartMs));
    out << "<rect x=\"" << Num(xa) << "\" y=\"" << Num(y + 6.5) << "\" width=\"" << Num(std::max(0.5, xb - xa))
        << "\" height=\"1\"/>";
  }
  double lastX = -1;
  for (const TimelineMember& m : row.members) {
    const double ms = static_cast<double>(m.startMs);
    if (!c.Inside(ms)) continue;
    const double x = c.X(ms);
    if (x - lastX < 0.5) continue;  // the same pixel already holds a tick
    lastX = x;
    out << "<rect x=\"" << Num(lone ? x - 1 : x - 0.5) << "\" y=\"" << Num(y + (lone ? 1 : 2)) << "\" width=\""
        << (lone ? "2" : "1") << "\" height=\"" << (lone ? "12" : "10") << "\"/>";
  }
  out << "</g></g>\n";
}

// The records without a drawable start, those alike (same image, same
// reason) on one line with their ids.
struct ApartLine {
  std::string text;   // shown, cut to the column
  std::string title;  // the whole of it
};

std::vector<ApartLine> ApartLines(const BootModel& model, const Timeline& t) {
  std::vector<ApartLine> lines;
  std::vector<std::vector<size_t>> alike;  // indices into t.apart, by first appearance
  for (size_t k = 0; k < t.apart.size(); ++k) {
    auto same = std::find_if(alike.begin(), alike.end(), [&](const std::vector<size_t>& g) {
      return t.apart[g.front()].name == t.apart[k].name && t.apart[g.front()].why == t.apart[k].why;
    });
    if (same == alike.end())
      alike.push_back({k});
    else
      same->push_back(k);
  }
  for (const auto& group : alike) {
    const ApartRecord& a = t.apart[group.front()];
    std::string ids;
    for (size_t k : group) ids += (ids.empty() ? "" : ", ") + std::to_string(t.apart[k].processId);
    std::string text = (group.size() > 1 ? std::to_string(group.size()) + " \u00d7 " : std::string()) + a.name +
                       " \u00b7 " + a.why + " \u00b7 pid " + ids;
    std::string title = text;
    for (size_t k : group) {
      const std::string& command = model.CommandLine(t.apart[k].record);
      if (!command.empty()) title += "\n" + std::to_string(t.apart[k].processId) + ": " + command;
    }
    lines.push_back({std::move(text), std::move(title)});
  }
  return lines;
}

constexpr size_t kApartColumns = 2;

void WriteApart(const std::vector<ApartLine>& lines, size_t records, double y, std::ostream& out) {
  out << "<g class=\"apart\" fill=\"" << kInk << "\">\n<text x=\"" << Num(kLeft) << "\" y=\"" << Num(y + 12)
      << "\" font-weight=\"bold\" font-family=\"sans-serif\">" << ApartHeading(records) << "</text>\n";
  const double columnWidth = (kWidth - 2 * kLeft) / kApartColumns;
  const size_t perColumn = (lines.size() + kApartColumns - 1) / kApartColumns;
  for (size_t k = 0; k < lines.size(); ++k) {
    const double x = kLeft + columnWidth * static_cast<double>(k / perColumn);
    const double ly = y + 30 + kRowHeight * static_cast<double>(k % perColumn);
    out << "<text x=\"" << Num(x) << "\" y=\"" << Num(ly) << "\"><title>" << XmlEscape(lines[k].title) << "</title>"
        << XmlEscape(FitToPx(lines[k].text, columnWidth - 16)) << "</text>\n";
  }
  out << "</g>\n";
}

double ApartHeight(const std::vector<ApartLine>& lines) {
  if (lines.empty()) return 0;
  return 30 + kRowHeight * static_cast<double>((lines.size() + kApartColumns - 1) / kApartColumns) + 10;
}

// Column titles, axis labels above the rows, again every kRowsPerBand rows
// and below them, the grid, the rows, the collection.
double ChartHeight(const Timeline& t) {
  const size_t bands = t.rows.empty() ? 0 : (t.rows.size() - 1) / kRowsPerBand;
  return kBandHeight + kRowHeight * static_cast<double>(t.rows.size()) + kBandHeight * static_cast<double>(bands) +
         kBandHeight;
}

void WriteChart(const BootModel& model, const Timeline& t, const TimelineLayout& layout, const Canvas& c, double top,
                std::ostream& out) {
  const std::vector<AxisTick>& ticks = layout.ticks;
  const double rowsTop = top + kBandHeight;
  const double rowsBottom = top + ChartHeight(t) - kBandHeight;
  const TimelineColumns& columns = layout.columns;
  out << "<g font-family=\"sans-serif\" font-weight=\"bold\" fill=\"" << kMuted << "\">"
      << "<text x=\"" << Num(kLeft) << "\" y=\"" << Num(top + 13) << "\">" << kTimelineNameTitle << "</text>"
      << "<text x=\"" << Num(columns.startRight) << "\" y=\"" << Num(top + 13) << "\" text-anchor=\"end\">" << kTimelineStartTitle << "</text>"
      << "<text x=\"" << Num(columns.cpuRight) << "\" y=\"" << Num(top + 13) << "\" text-anchor=\"end\">" << kTimelineCpuTitle << "</text>";
  if (columns.distinctWidth > 0)
    out << "<text x=\"" << Num(columns.distinctLeft) << "\" y=\"" << Num(top + 13) << "\">" << kTimelineDistinctTitle << "</text>";
  out << "</g>\n<g class=\"grid\" stroke=\"" << kGridColour << "\">";
  for (const AxisTick& tick : ticks)
    out << "<line x1=\"" << Num(c.X(tick.ms)) << "\" y1=\"" << Num(rowsTop) << "\" x2=\"" << Num(c.X(tick.ms)) << "\" y2=\""
        << Num(rowsBottom) << "\"/>";
  out << "</g>\n";
  WriteAxisBand(ticks, c, top, out);
  double y = rowsTop;
  for (size_t k = 0; k < t.rows.size(); ++k) {
    if (k != 0 && k % kRowsPerBand == 0) {
      WriteAxisBand(ticks, c, y, out);
      y += kBandHeight;
    }
    WriteRow(model, t.rows[k], layout.rows[k], k, y, columns, c, t, out);
    y += kRowHeight;
  }
  WriteAxisBand(ticks, c, rowsBottom, out);
  if (t.collectionMs)
    out << "<line x1=\"" << Num(c.X(*t.collectionMs)) << "\" y1=\"" << Num(rowsTop) << "\" x2=\""
        << Num(c.X(*t.collectionMs)) << "\" y2=\"" << Num(rowsBottom) << "\" stroke=\"" << kCollectionColour
        << "\" stroke-dasharray=\"4 3\"><title>collection at " << MsText(static_cast<int64_t>(*t.collectionMs))
        << "</title></line>\n";
  // The headline's moments, named where they cross the top row.
  for (const TimelineMark& mark : layout.marks) {
    const bool collector = mark.key == "collector";
    const char* colour = collector ? kCollectorColour : kMomentColour;
    const double x = c.X(mark.ms);
    out << "<g class=\"mark\"><title>" << mark.key << " at " << MsText(static_cast<int64_t>(mark.ms)) << "</title><line x1=\""
        << Num(x) << "\" y1=\"" << Num(rowsTop) << "\" x2=\"" << Num(x) << "\" y2=\"" << Num(rowsBottom) << "\" stroke=\""
        << colour << "\" stroke-width=\"1.5\"" << (collector ? " stroke-dasharray=\"2 2\"" : "") << "/><text x=\""
        << Num(x + 3) << "\" y=\"" << Num(rowsTop + 10) << "\" fill=\"" << colour
        << "\" font-family=\"sans-serif\" font-size=\"10\" font-weight=\"bold\">" << mark.key << "</text></g>\n";
  }
}

}  // namespace

std::string XmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // U+FFFE and U+FFFF are not characters XML admits.
        if (static_cast<unsigned char>(c) == 0xEF && i + 2 < utf8.size() &&
            static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
          out += "\xEF\xBF\xBD";
          i += 2;
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
          out += "\xEF\xBF\xBD";
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

void WriteTimelineSvg(const BootModel& model, const Timeline& t, const std::string& title,
                      const std::string& selection, std::ostream& out) {
  const report::Report& report = model.report();
  const TimelineLayout layout = LayOutTimeline(t, model.landmarks());
  const TimelineColumns& columns = layout.columns;
  const Canvas c(t, columns);
  Legend legend(56);
  for (const LegendEntry& entry : layout.legend) legend.Add(LegendDrawing(entry.key), entry.words);
  const double chartTop = 56 + legend.Height() + 8;
  const double apartTop = t.rows.empty() ? 56 : chartTop + ChartHeight(t) + 14;
  const std::vector<ApartLine> apart = ApartLines(model, t);
  const double height = apartTop + ApartHeight(apart) + 10;

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(kWidth) << "\" height=\"" << Num(height)
      << "\" viewBox=\"0 0 " << Num(kWidth) << ' ' << Num(height)
      << "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"11\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

  const std::string heading = title.empty() ? "Start-up" : "Start-up: " + PrintableFromBytes(title);
  out << "<text x=\"" << Num(kLeft) << "\" y=\"22\" font-family=\"sans-serif\" font-size=\"15\" font-weight=\"bold\">"
      << XmlEscape(heading) << "</text>\n";
  std::string sub = t.rows.empty() ? std::string("no process drawn")
                                   : Counted(t.shown, "process", "processes") + " in " +
                                         Counted(t.rows.size(), "row", "rows") +
                                         (t.order == TimelineOrder::kTree ? ", as a tree" : ", by start");
  sub += "; collected ";
  if (const auto collected = CollectTime(report.header)) sub += UtcDate(*collected) + " ";
  sub += "at uptime " + Uptime(report.header.collectTickMs) + " (" +
         TickText(static_cast<double>(report.header.collectTickMs), 1) + ")";
  if (report.header.collectError != 0) sub += "; collection error " + ErrorWithName(static_cast<uint32_t>(report.header.collectError));
  if (t.filteredOut) sub += "; " + std::to_string(t.filteredOut) + " left out by " + selection;
  if (t.outsideWindow) sub += "; " + std::to_string(t.outsideWindow) + " started outside the window";
  if (!t.apart.empty()) sub += "; " + std::to_string(t.apart.size()) + " not drawn (listed below)";
  out << "<text x=\"" << Num(kLeft) << "\" y=\"40\" font-family=\"sans-serif\" fill=\"" << kMuted << "\">"
      << XmlEscape(sub) << "</text>\n";
  if (!t.rows.empty()) {
    out << legend.Svg();
    WriteChart(model, t, layout, c, chartTop, out);
  }
  if (!apart.empty()) WriteApart(apart, t.apart.size(), apartTop, out);
  out << "</svg>\n";
}

}  // namespace psp::tool
