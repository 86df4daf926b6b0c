#include "tools/psp_report/render/headline_json.h"

#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/report_coverage.h"
#include "tools/psp_report/render/headline_lines.h"

namespace psp::tool {
namespace {

using Json = nlohmann::ordered_json;

Json Process(const BootModel& model, size_t record) {
  const BootRecord& r = model[record];
  return {{"record", record},
          {"imageName", r.names->shown},
          {"processId", r.stored->processId},
          {"startTickMs", r.startMs() ? Json(*r.startMs()) : Json()}};
}

Json ProcessOrNull(const BootModel& model, const Landmark& mark) {
  return mark.record ? Process(model, *mark.record) : Json();
}

Json Step(const BootModel& model, const PathStep& step) {
  Json j = Process(model, step.record);
  j["gapMs"] = step.gapMs ? Json(*step.gapMs) : Json();
  j["parentRecord"] = step.parent ? Json(*step.parent) : Json();
  return j;
}

}  // namespace

Json HeadlineJson(const BootModel& model, const BootHeadline& h) {
  Json path = Json::array(), gaps = Json::array(), cpu = Json::array();
  for (const PathStep& step : h.pathToDesktop) path.push_back(Step(model, step));
  for (const PathStep& step : h.largestGaps) gaps.push_back(Step(model, step));
  for (const CpuConsumer& c : h.heaviestCpu) {
    Json j = Process(model, c.record);
    j["cpuTimeMs"] = c.cpuMs;
    cpu.push_back(std::move(j));
  }
  const ReportCoverage coverage = CoverageOf(model.report());
  Json lines = Json::array(), kinds = Json::array();
  for (const KindedText& line : HeadlineLines(model, h)) {
    lines.push_back(line.text);
    kinds.push_back(KindName(line.kind));
  }
  return {{"lines", lines},
          {"lineKinds", kinds},
          {"collectError", h.collectError},
          {"recordCount", coverage.recordCount},
          {"recordsRead", coverage.recordsRead},
          {"coversBoot", coverage.coversBoot()},
          {"desktop", ProcessOrNull(model, h.desktop)},
          {"settled", ProcessOrNull(model, h.settled)},
          {"collector", ProcessOrNull(model, h.collector)},
          {"pathToDesktop", path},
          {"largestGaps", gaps},
          {"settledLongestWait", h.settledLongestWait ? Step(model, *h.settledLongestWait) : Json()},
          {"heaviestCpu", cpu}};
}

}  // namespace psp::tool
