#include "tools/psp_report/render/fleet_page.h"

#include <nlohmann/json.hpp>

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/figures_json.h"
#include "tools/psp_report/render/histogram_json.h"
#include "tools/psp_report/render/json_value.h"
#include "tools/psp_report/render/page_output.h"
#include "tools/psp_report/render/record_json.h"
#include "tools/psp_report/text/utf8_text.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

using nlohmann::json;

// The landmarks' names as the pages show them: the images, then the last start.
std::vector<std::string> LandmarkNames() {
  std::vector<std::string> names(kLandmarkImages.begin(), kLandmarkImages.end());
  names.emplace_back(kLastStartName);
  return names;
}

}  // namespace

void FleetPage::Add(const std::string& file, const report::Report& report, const std::string& page) {
  AddImages(report);
  AddRow(file, BootModel(report, names_), page);
}

void FleetPage::AddRow(const std::string& file, const BootModel& model, const std::string& page) {
  ReportRow row{FactsOf(file, model, ExportTable::kReports), model.header(), page};
  boot_.Add(file, row.facts.landmarks);
  reports_.push_back(std::move(row));
}

void FleetPage::AddUnreadable(const std::string& file, const report::ReadError& error) {
  unreadable_.push_back({PrintableFromBytes(file), FailureReason(error)});
}

void FleetPage::Merge(FleetPage&& later) {
  summary_.Merge(later.summary_);
  boot_.Merge(later.boot_);
  reports_.insert(reports_.end(), std::make_move_iterator(later.reports_.begin()),
                  std::make_move_iterator(later.reports_.end()));
  unreadable_.insert(unreadable_.end(), std::make_move_iterator(later.unreadable_.begin()),
                     std::make_move_iterator(later.unreadable_.end()));
}

void FleetPage::Write(std::ostream& out) const {
  const std::vector<std::string> names = LandmarkNames();
  const size_t reportCount = reports_.size(), files = reports_.size() + unreadable_.size();
  json landmarks = json::array();
  for (size_t k = 0; k < names.size(); ++k) {
    const BootStatistics::Spread& s = k < kLandmarkImages.size() ? boot_.landmarks()[k] : boot_.lastStart();
    json landmark = SpreadJson(s, FigureTexts::kWithMs);
    landmark["name"] = names[k];
    HistogramGroup values;
    for (const ReportRow& r : reports_) {
      const Landmark& mark = k < kLandmarkImages.size() ? r.facts.landmarks.landmarks[k] : r.facts.landmarks.lastStart;
      if (mark.startMs) values.values.push_back(*mark.startMs);
    }
    landmark["histogram"] = HistogramJson({values}, "ms");
    landmark["valuesText"] = s.values.count() == 0 ? std::string("in no report")
                                                   : "in " + std::to_string(s.values.count()) + " of " +
                                                         Counted(reportCount, "report", "reports");
    landmarks.push_back(std::move(landmark));
  }
  json images = json::array();
  for (const ImageSummary* s : summary_.Rows()) images.push_back(json(ImageSummaryJson(*s, FigureTexts::kWith)));
  // Each report's row as the exports' reports table has it, the texts of
  // its uptime and boot time, and its page; as rows under one list of keys.
  JsonRowTable<json> reports;
  report::Report headerOnly;
  uint64_t records = 0, withPages = 0;
  for (const ReportRow& r : reports_) {
    reports.Row();
    headerOnly.header = r.header;
    ReportColumns(reports, r.facts, headerOnly);
    reports.Put("collectTickMsText", Uptime(r.header.collectTickMs));
    reports.Put("bootTimeUtcText", DateText(r.facts.bootTime));
    // The error's code alone, as the reports table has it: its name would
    // widen the table past a 1400 px window; the report's page names it.
    reports.Put("collectErrorKind", r.header.collectError != 0 ? json(KindName(TextKind::kFailure)) : json(nullptr));
    reports.Put("page", r.page.empty() ? json(nullptr) : json(r.page));
    records += r.header.recordCount;
    withPages += r.page.empty() ? 0 : 1;
  }
  // What the page says of the whole, word for word.
  const json texts{
      {"title", "Start-up of " + Counted(reportCount, "report", "reports")},
      {"files", std::to_string(reportCount) + " of " + Counted(files, "file", "files") + " shown"},
      {"unreadable", std::to_string(unreadable_.size()) + " could not be read"},
      {"unreadableNote", LeftOutText(unreadable_.size(), files)},
      {"imageNames", std::to_string(summary_.images())},
      {"records", std::to_string(records)},
      {"unnamedRecords", std::to_string(summary_.unnamed())},
      // Which reports have a page of their own: all, some (then how to get another's), or none.
      {"pages", withPages == 0                ? std::string()
                : withPages == reportCount ? std::string("A file name opens its report's own page.")
                                           : "The names of the " + Counted(withPages, "report", "reports") +
                                                 " latest to reach each landmark, in turn, open their own pages; "},
      {"otherPages", withPages == 0 || withPages == reportCount ? "" : " writes the page of any other."},
  };
  json landmarkColumns = json::array();
  for (size_t k = 0; k < kLandmarkImages.size(); ++k) landmarkColumns.push_back(LandmarkColumn(k));
  landmarkColumns.push_back(kLastStartColumn);
  json unreadable = json::array();
  for (const Unreadable& u : unreadable_) unreadable.push_back({{"file", u.file}, {"reason", u.reason}});
  WritePage(kFleetPage,
            json{{"files", files}, {"texts", texts}, {"notAvailable", kNotAvailable}, {"counterNouns", CounterNounsJson()}, {"landmarkNames", names},
                 {"landmarkColumns", std::move(landmarkColumns)}, {"landmarks", std::move(landmarks)},
                 {"reports", reports.Take()}, {"unreadable", std::move(unreadable)}, {"images", std::move(images)},
             {"unnamedRecords", summary_.unnamed()}},
            out);
}

}  // namespace psp::tool
