#include "tools/psp_report/render/report_page_data.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "tools/psp_report/model/boot_headline.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/render/headline_json.h"
#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/model/process_tree.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/timeline.h"
#include "tools/psp_report/render/export_tables.h"
#include "tools/psp_report/render/json_value.h"
#include "tools/psp_report/render/page_output.h"
#include "tools/psp_report/render/record_json.h"
#include "tools/psp_report/render/timeline_layout.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

using nlohmann::json;

// The header as both export tables have it, and its texts for people.
json HeaderJson(const std::string& file, const report::Report& report) {
  const report::ReportHeader& h = report.header;
  const ReportFacts facts = FactsOf(file, report, ExportTable::kRecords);
  json header = json::object();
  JsonObjectColumns<json> w(header);
  HeaderColumns(w, facts, h);
  header["recordsRead"] = report.records.size();
  if (report.records.size() < h.recordCount) {
    header["recordCountText"] = std::to_string(report.records.size()) + " of " + std::to_string(h.recordCount) + " read";
    header["recordCountKind"] = KindName(TextKind::kFailure);
  }
  header["collectErrorText"] = ErrorWithName(static_cast<uint32_t>(h.collectError));
  header["collectErrorKind"] = KindName(h.collectError != 0 ? TextKind::kFailure : TextKind::kPlain);
  header["collectTickMsText"] = Uptime(h.collectTickMs);
  header["collectTimeUtcText"] = DateText(CollectTime(h));
  return header;
}

// A text for people, or null where the value is (the page shows n/a).
json TextOrNull(const std::optional<uint64_t>& v, std::string (*format)(uint64_t)) {
  return v ? json(format(*v)) : json(nullptr);
}

json TextOrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

// A measure's text and, where it is not plain, its kind.
void AddFigure(json& row, const std::string& column, const KindedText& figure) {
  row[column + "Text"] = figure.text;
  if (figure.kind != TextKind::kPlain) row[column + "Kind"] = KindName(figure.kind);
}

json RecordsJson(const report::Report& report, const std::vector<size_t>& parents) {
  json records = json::array();
  ImageNameCache names(/*printable=*/true);
  std::string stageName;
  for (size_t i = 0; i < report.records.size(); ++i) {
    const report::ReportRecord& r = report.records[i];
    if (r.failureStage != 0) stageName = StageName(r.failureStage);
    json row = json::object();
    JsonObjectColumns<json> w(row);
    RecordColumns(w, i, r, r.failureStage != 0 ? &stageName : nullptr, &names.Of(r));
    row["parent"] = parents[i] == kNoParent ? json(nullptr) : json(parents[i]);
    AddFigure(row, "startTickMs", StartMsText(r, report.header.collectTickMs));
    AddFigure(row, "cpuTimeMs", CpuMsText(r));
    row["startCannotBeRight"] = TextOrNull(StartCannotBeRight(r, report.header.collectTickMs));
    row["cpuCannotBeRight"] = TextOrNull(CpuCannotBeRight(r));
    row["readOperationsText"] = TextOrNull(ReadOps(r), HumanCount);
    row["writeOperationsText"] = TextOrNull(WriteOps(r), HumanCount);
    row["readBytesText"] = TextOrNull(ReadBytes(r), HumanBytes);
    row["writeBytesText"] = TextOrNull(WriteBytes(r), HumanBytes);
    const KindedText failure = FailureText(r);
    row["failure"] = failure.text;
    if (!failure.text.empty()) row["failureKind"] = KindName(failure.kind);
    records.push_back(std::move(row));
  }
  return records;
}

json LandmarksJson(const report::Report& report) {
  const BootLandmarks b = FindBootLandmarks(report);
  json out = json::array();
  out.push_back({{"name", "boot"}, {"text", DateText(b.bootTime)},
                 {"detail", "collection time less the uptime then"}});
  for (size_t k = 0; k <= kLandmarkImages.size(); ++k) {
    const Landmark& mark = k < kLandmarkImages.size() ? b.landmarks[k] : b.lastStart;
    json item = {{"name", k < kLandmarkImages.size() ? std::string(kLandmarkImages[k]) + " first started"
                                                     : std::string(kLastStartName)},
                 {"text", MsText(mark.startMs)}};
    if (mark.record) {
      const report::ReportRecord& r = report.records[*mark.record];
      item["detail"] = ImageName(r) + ", pid " + std::to_string(r.processId);
    }
    out.push_back(std::move(item));
  }
  out.push_back({{"name", "records with a failure stage"},
                 {"text", std::to_string(b.failedRecords) + " of " + std::to_string(b.processes)}});
  return out;
}

// [record, depth] in tree order: each process followed by what it launched.
json TreeJson(const report::Report& report) {
  json rows = json::array();
  for (const TreeRow& row : TreeOrder(report)) rows.push_back({row.record, row.depth});
  return rows;
}

json ColumnsJson(const TimelineColumns& c) {
  return {{"nameWidth", c.nameWidth},       {"startRight", c.startRight},       {"cpuRight", c.cpuRight},
          {"distinctLeft", c.distinctLeft}, {"distinctWidth", c.distinctWidth}, {"chartLeft", c.chartLeft}};
}

// The rows of the timeline once, by start; each order is the rows' sequence
// with the texts laid out for it ([row, depth, nameX, name, distinct]): the
// two orders hold the same rows, since the page selects nothing.
json TimelineJson(const report::Report& report) {
  TimelineOptions options;
  const Timeline byStart = BuildTimeline(report, options);
  options.order = TimelineOrder::kTree;
  const Timeline asTree = BuildTimeline(report, options);
  const BootLandmarks landmarks = FindBootLandmarks(report);
  const TimelineLayout startLayout = LayOutTimeline(byStart, landmarks);
  const TimelineLayout treeLayout = LayOutTimeline(asTree, landmarks);

  std::vector<size_t> rowOfRecord(report.records.size());
  json rows = json::array();
  for (size_t k = 0; k < byStart.rows.size(); ++k) {
    const TimelineRow& row = byStart.rows[k];
    json members = json::array();
    for (const TimelineMember& m : row.members) {
      members.push_back({m.record, m.startMs, JsonOrNull(m.cpuMs)});
      rowOfRecord[m.record] = k;
    }
    rows.push_back({
        {"name", row.name},
        {"startText", row.startText},
        {"cpuText", startLayout.rows[k].cpu},
        {"context", row.context},
        {"firstStartMs", row.firstStartMs},
        {"lastStartMs", row.lastStartMs},
        {"cpuMs", JsonOrNull(row.cpuMs)},
        {"cpuTotalText", RowCpuTotalText(row)},
        {"members", std::move(members)},
    });
  }
  auto order = [&](const Timeline& t, const TimelineLayout& layout) {
    json sequence = json::array();
    for (size_t k = 0; k < t.rows.size(); ++k) {
      const TimelineRowLabels& labels = layout.rows[k];
      sequence.push_back({rowOfRecord[t.rows[k].members.front().record], t.rows[k].depth, labels.nameX, labels.name,
                          labels.distinct});
    }
    return json{{"columns", ColumnsJson(layout.columns)}, {"rows", std::move(sequence)}};
  };
  json legend = json::array();
  for (const LegendEntry& e : startLayout.legend) legend.push_back({{"key", e.key}, {"words", e.words}});
  json ticks = json::array();
  for (const AxisTick& tick : startLayout.ticks) ticks.push_back({tick.ms, tick.text});
  json marks = json::array();
  for (const TimelineMark& mark : startLayout.marks) marks.push_back({mark.key, mark.ms});
  json apart = json::array();
  for (const ApartRecord& a : byStart.apart) apart.push_back({{"record", a.record}, {"name", a.name}, {"why", a.why}});
  return {
      {"fromMs", byStart.fromMs},
      {"untilMs", byStart.untilMs},
      {"collectionMs", JsonOrNull(byStart.collectionMs)},
      {"rowHeight", kTimelineRowHeight},
      {"left", kTimelineLeft},
      {"ticks", std::move(ticks)},
      // How the tool chooses ticks, for the views the page zooms to.
      {"axis",
       {{"steps", AxisSteps()},
        {"maxTicks", kTimelineMaxTicks},
        {"decimals", {TickDecimals(1), TickDecimals(10), TickDecimals(100), TickDecimals(1000)}}}},
      {"titles", {kTimelineNameTitle, kTimelineStartTitle, kTimelineCpuTitle, kTimelineDistinctTitle}},
      {"rows", std::move(rows)},
      {"orders", {{"start", order(byStart, startLayout)}, {"tree", order(asTree, treeLayout)}}},
      {"legend", std::move(legend)},
      // The same in both orders: the window is.
      {"marks", std::move(marks)},
      {"apart", std::move(apart)},
      {"apartHeading", ApartHeading(byStart.apart.size())},
  };
}

}  // namespace

json ReportPageData(const std::string& file, const report::Report& report, const std::string& fleetPage) {
  return {
      {"header", HeaderJson(file, report)},
      {"fleetPage", fleetPage.empty() ? json(nullptr) : json(fleetPage)},
      {"headline", HeadlineJson(report, FindBootHeadline(report, FindBootLandmarks(report)))},
      {"landmarks", LandmarksJson(report)},
      {"records", RecordsJson(report, FindParents(report))},
      {"noImageName", kNoImageName},
      {"notAvailable", kNotAvailable},
      {"tree", TreeJson(report)},
      {"timeline", TimelineJson(report)},
  };
}

void WriteReportPage(const std::string& file, const report::Report& report, std::ostream& out,
                     const std::string& fleetPage) {
  WritePage(kReportPage, ReportPageData(file, report, fleetPage), out);
}

}  // namespace psp::tool
