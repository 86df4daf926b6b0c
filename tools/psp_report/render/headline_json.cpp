#include "tools/psp_report/render/headline_json.h"

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_coverage.h"
#include "tools/psp_report/render/headline_lines.h"

namespace psp::tool {
namespace {

using Json = nlohmann::ordered_json;

Json Process(const report::Report& report, size_t record) {
  const report::ReportRecord& r = report.records[record];
  const auto start = StartMs(r);
  return {{"record", record},
          {"imageName", ImageName(r)},
          {"processId", r.processId},
          {"startTickMs", start ? Json(*start) : Json()}};
}

Json ProcessOrNull(const report::Report& report, const Landmark& mark) {
  return mark.record ? Process(report, *mark.record) : Json();
}

Json Step(const report::Report& report, const PathStep& step) {
  Json j = Process(report, step.record);
  j["gapMs"] = step.gapMs ? Json(*step.gapMs) : Json();
  j["parentRecord"] = step.parent ? Json(*step.parent) : Json();
  return j;
}

}  // namespace

Json HeadlineJson(const report::Report& report, const BootHeadline& h) {
  Json path = Json::array(), gaps = Json::array(), cpu = Json::array();
  for (const PathStep& step : h.pathToDesktop) path.push_back(Step(report, step));
  for (const PathStep& step : h.largestGaps) gaps.push_back(Step(report, step));
  for (const CpuConsumer& c : h.heaviestCpu) {
    Json j = Process(report, c.record);
    j["cpuTimeMs"] = c.cpuMs;
    cpu.push_back(std::move(j));
  }
  const ReportCoverage coverage = CoverageOf(report);
  Json lines = Json::array(), kinds = Json::array();
  for (const KindedText& line : HeadlineLines(report, h)) {
    lines.push_back(line.text);
    kinds.push_back(KindName(line.kind));
  }
  return {{"lines", lines},
          {"lineKinds", kinds},
          {"collectError", h.collectError},
          {"recordCount", coverage.recordCount},
          {"recordsRead", coverage.recordsRead},
          {"coversBoot", coverage.coversBoot()},
          {"desktop", ProcessOrNull(report, h.desktop)},
          {"settled", ProcessOrNull(report, h.settled)},
          {"collector", ProcessOrNull(report, h.collector)},
          {"pathToDesktop", path},
          {"largestGaps", gaps},
          {"settledLongestWait", h.settledLongestWait ? Step(report, *h.settledLongestWait) : Json()},
          {"heaviestCpu", cpu}};
}

}  // namespace psp::tool
