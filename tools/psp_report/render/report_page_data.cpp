#include "tools/psp_report/render/report_page_data.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "tools/psp_report/model/boot_headline.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/boot_model.h"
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
json HeaderJson(const std::string& file, const BootModel& model) {
  const report::Report& report = model.report();
  const report::ReportHeader& h = report.header;
  const ReportFacts facts = FactsOf(file, model, ExportTable::kRecords);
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

// The records as rows under one list of keys, one row at a time: the
// exports' columns, then what the page shows of them.
void WriteRecords(PageDataWriter& data, const BootModel& model) {
  const report::Report& report = model.report();
  const std::vector<size_t>& parents = model.parents();
  JsonRowTable<json> table;
  ImageNameCache names(/*printable=*/true);
  std::string stageName;
  data.BeginRows("records");
  for (size_t i = 0; i < report.records.size(); ++i) {
    const report::ReportRecord& r = report.records[i];
    if (r.failureStage != 0) stageName = StageName(r.failureStage);
    table.Row();
    RecordColumns(table, i, model[i], r.failureStage != 0 ? &stageName : nullptr, &names.Of(r));
    table.Put("parent", parents[i] == kNoParent ? json(nullptr) : json(parents[i]));
    // Every row has every key: a kind is null where the text is plain.
    auto figure = [&](const std::string& column, const KindedText& text) {
      table.Put((column + "Text").c_str(), text.text);
      table.Put((column + "Kind").c_str(), text.kind != TextKind::kPlain ? json(KindName(text.kind)) : json(nullptr));
    };
    figure("startTickMs", StartMsText(r, report.header.collectTickMs));
    figure("cpuTimeMs", CpuMsText(r));
    table.Put("startCannotBeRight", TextOrNull(StartCannotBeRight(r, report.header.collectTickMs)));
    table.Put("cpuCannotBeRight", TextOrNull(CpuCannotBeRight(r)));
    table.Put("readOperationsText", TextOrNull(model[i].readOps(), HumanCount));
    table.Put("writeOperationsText", TextOrNull(model[i].writeOps(), HumanCount));
    table.Put("readBytesText", TextOrNull(model[i].readBytes(), HumanBytes));
    table.Put("writeBytesText", TextOrNull(model[i].writeBytes(), HumanBytes));
    const KindedText failure = FailureText(r);
    table.Put("failure", failure.text);
    // Every row has every key: null where there is no failure.
    table.Put("failureKind", failure.text.empty() ? json(nullptr) : json(KindName(failure.kind)));
    data.Row(table.TakeRow());
  }
  data.EndRows(table.keys());
}

json LandmarksJson(const BootModel& model) {
  const BootLandmarks& b = model.landmarks();
  json out = json::array();
  out.push_back({{"name", "boot"}, {"text", DateText(b.bootTime)},
                 {"detail", "collection time less the uptime then"}});
  for (size_t k = 0; k <= kLandmarkImages.size(); ++k) {
    const Landmark& mark = k < kLandmarkImages.size() ? b.landmarks[k] : b.lastStart;
    json item = {{"name", k < kLandmarkImages.size() ? std::string(kLandmarkImages[k]) + " first started"
                                                     : std::string(kLastStartName)},
                 {"text", MsText(mark.startMs)}};
    if (mark.record) {
      const BootRecord& r = model[*mark.record];
      item["detail"] = r.names->shown + ", pid " + std::to_string(r.stored->processId);
    }
    out.push_back(std::move(item));
  }
  out.push_back({{"name", "records with a failure stage"},
                 {"text", std::to_string(b.failedRecords) + " of " + std::to_string(b.processes)}});
  return out;
}

// [record, depth] in tree order: each process followed by what it launched.
json TreeJson(const BootModel& model) {
  json rows = json::array();
  for (const TreeRow& row : TreeOrder(model)) rows.push_back({row.record, row.depth});
  return rows;
}

json ColumnsJson(const TimelineColumns& c) {
  return {{"nameWidth", c.nameWidth},       {"startRight", c.startRight},       {"cpuRight", c.cpuRight},
          {"distinctLeft", c.distinctLeft}, {"distinctWidth", c.distinctWidth}, {"chartLeft", c.chartLeft}};
}

// The rows of the timeline once, by start; each order is the rows' sequence
// with the texts laid out for it ([row, depth, nameX, name, distinct]): the
// two orders hold the same rows, since the page selects nothing.
json TimelineJson(const BootModel& model) {
  TimelineOptions options;
  const Timeline byStart = BuildTimeline(model, options);
  options.order = TimelineOrder::kTree;
  const Timeline asTree = BuildTimeline(model, options);
  const BootLandmarks& landmarks = model.landmarks();
  const TimelineLayout startLayout = LayOutTimeline(byStart, landmarks);
  const TimelineLayout treeLayout = LayOutTimeline(asTree, landmarks);

  std::vector<size_t> rowOfRecord(model.size());
  JsonRowTable<json> rows;
  for (size_t k = 0; k < byStart.rows.size(); ++k) {
    const TimelineRow& row = byStart.rows[k];
    json members = json::array();
    for (const TimelineMember& m : row.members) {
      members.push_back({m.record, m.startMs, JsonOrNull(m.cpuMs)});
      rowOfRecord[m.record] = k;
    }
    rows.Row();
    rows.Put("name", row.name);
    rows.Put("startText", row.startText);
    rows.Put("cpuText", startLayout.rows[k].cpu);
    rows.Put("context", row.context);
    rows.Put("firstStartMs", row.firstStartMs);
    rows.Put("lastStartMs", row.lastStartMs);
    rows.Put("cpuMs", JsonOrNull(row.cpuMs));
    rows.Put("cpuTotalText", RowCpuTotalText(row));
    rows.Put("members", std::move(members));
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
      {"rows", rows.Take()},
      {"orders", {{"start", order(byStart, startLayout)}, {"tree", order(asTree, treeLayout)}}},
      {"legend", std::move(legend)},
      // The same in both orders: the window is.
      {"marks", std::move(marks)},
      {"apart", std::move(apart)},
      {"apartHeading", ApartHeading(byStart.apart.size())},
  };
}

}  // namespace

void WriteReportPage(const std::string& file, const report::Report& report, std::ostream& out,
                     const std::string& fleetPage) {
  const BootModel model(report);
  PageDataWriter data(kReportPage, out);
  data.Member("header", HeaderJson(file, model));
  data.Member("fleetPage", fleetPage.empty() ? json(nullptr) : json(fleetPage));
  data.Member("headline", HeadlineJson(model, FindBootHeadline(model)));
  data.Member("landmarks", LandmarksJson(model));
  WriteRecords(data, model);
  data.Member("noImageName", json(kNoImageName));
  data.Member("notAvailable", json(kNotAvailable));
  data.Member("counterNouns", CounterNounsJson());
  data.Member("tree", TreeJson(model));
  data.Member("timeline", TimelineJson(model));
  data.Finish();
}

}  // namespace psp::tool
