#pragma once
// "html": pages that open in any browser, offline: one report to explore
// (timeline, records, tree) or many reports summed up (the fleet). A page is
// one file; its data is JSON in a data block, shown by the page's own script.
#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/quantiles.h"
#include "tools/psp_report/commands/summary_command.h"

namespace CLI {
class App;
}

namespace psp::tool {

// JSON text made safe as the content of a <script type="application/json">
// element: "<", ">" and "&" (which could end the element or start a comment)
// and U+2028, U+2029 become \u escapes, which JSON reads as the same text.
std::string ScriptSafeJson(std::string_view json);

void WriteReportPage(const std::string& file, const report::Report& report, std::ostream& out);

// Reports are added one at a time and dropped, as for "summary".
class FleetPage {
 public:
  void Add(const std::string& file, const report::Report& report);
  void Write(std::ostream& out) const;

 private:
  struct ReportRow {
    std::string file;
    uint64_t collectTime = 0;
    uint64_t collectTickMs = 0;
    int32_t collectError = 0;
    BootLandmarks landmarks;
  };
  Summary summary_;
  std::vector<ReportRow> reports_;
  // Over the reports that have each: the start of each landmark image, then
  // of the last process.
  std::array<Quantiles, kLandmarkImages.size() + 1> landmarkMs_;
};

// "html FILE" (one report's page) or "html DIR|FILE..." (the fleet's page);
// the code it exits with goes to exitCode.
void AddHtmlCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
