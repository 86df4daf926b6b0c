#include "tools/psp_report/render/fleet_page.h"

#include <nlohmann/json.hpp>

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/json_value.h"
#include "tools/psp_report/render/page_output.h"
#include "tools/psp_report/render/record_json.h"
#include "tools/psp_report/text/utf8_text.h"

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
  json landmarks = json::array();
  for (size_t k = 0; k < names.size(); ++k) {
    const Quantiles& q = k < kLandmarkImages.size() ? boot_.landmarks()[k].values : boot_.lastStart().values;
    landmarks.push_back({{"name", names[k]}, {"reports", q.count()}, {"p50", JsonOrNull(q.At(0.5))},
                         {"p90", JsonOrNull(q.At(0.9))}, {"approximate", q.approximate()}});
  }
  json images = json::array();
  for (const ImageSummary* s : summary_.Rows())
    images.push_back({
        {"name", s->name},
        {"reports", s->reports},
        {"records", s->records},
        {"failed", s->failed},
        {"missing", s->missing},
        {"startP50", JsonOrNull(s->startMs.At(0.5))},
        {"startP90", JsonOrNull(s->startMs.At(0.9))},
        {"cpuP50", JsonOrNull(s->cpuMs.At(0.5))},
        {"cpuP90", JsonOrNull(s->cpuMs.At(0.9))},
        {"approximate", s->startMs.approximate() || s->cpuMs.approximate()},
    });
  // Each report's row as the exports' reports table has it, and its page.
  json reports = json::array();
  report::Report headerOnly;
  for (const ReportRow& r : reports_) {
    json row = json::object();
    JsonObjectColumns<json> w(row);
    headerOnly.header = r.header;
    ReportColumns(w, r.facts, headerOnly);
    row["page"] = r.page.empty() ? json(nullptr) : json(r.page);
    reports.push_back(std::move(row));
  }
  json landmarkColumns = json::array();
  for (size_t k = 0; k < kLandmarkImages.size(); ++k) landmarkColumns.push_back(LandmarkColumn(k));
  landmarkColumns.push_back(kLastStartColumn);
  json unreadable = json::array();
  for (const Unreadable& u : unreadable_) unreadable.push_back({{"file", u.file}, {"reason", u.reason}});
  WritePage(kFleetPage,
            json{{"files", reports_.size() + unreadable_.size()}, {"landmarkNames", names},
                 {"landmarkColumns", landmarkColumns}, {"landmarks", landmarks},
             {"reports", reports}, {"unreadable", unreadable}, {"images", images},
             {"unnamedRecords", summary_.unnamed()}},
            out);
}

}  // namespace psp::tool
