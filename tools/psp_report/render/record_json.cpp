#include "tools/psp_report/render/record_json.h"

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/render/export_tables.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

nlohmann::ordered_json RecordJson(const BootModel& model, size_t index) {
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  JsonObjectColumns<nlohmann::ordered_json> w(row);
  const BootRecord& r = model[index];
  const uint32_t failure = r.stored->failureStage;
  const std::string stage = failure != 0 ? StageName(failure) : "";
  RecordColumns(w, index, r, failure != 0 ? &stage : nullptr, r.names);
  return row;
}

nlohmann::ordered_json ReportJson(const std::string& path, const BootModel& model) {
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  JsonObjectColumns<nlohmann::ordered_json> w(row);
  ReportColumns(w, FactsOf(path, model, ExportTable::kReports), model.report());
  return row;
}

std::string JsonDocument(const nlohmann::ordered_json& j) {
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace psp::tool
