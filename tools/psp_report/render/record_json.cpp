#include "tools/psp_report/render/record_json.h"

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/render/export_tables.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

nlohmann::ordered_json RecordJson(size_t index, const report::ReportRecord& r, ImageNameCache& names) {
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  JsonObjectColumns<nlohmann::ordered_json> w(row);
  const std::string stage = r.failureStage != 0 ? StageName(r.failureStage) : "";
  RecordColumns(w, index, r, r.failureStage != 0 ? &stage : nullptr, &names.Of(r));
  return row;
}

nlohmann::ordered_json ReportJson(const std::string& path, const report::Report& report) {
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  JsonObjectColumns<nlohmann::ordered_json> w(row);
  ReportColumns(w, FactsOf(path, report, ExportTable::kReports), report);
  return row;
}

std::string JsonDocument(const nlohmann::ordered_json& j) {
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace psp::tool
