#pragma once
// "html": pages that open in any browser, offline: one report to explore
// (timeline, records, tree) or many reports summed up (the fleet). A page is
// one file; its data is JSON in a data block, shown by the page's own script.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/boot_statistics.h"
#include "tools/psp_report/model/summary.h"

namespace CLI {
class App;
}

namespace psp::tool {

// JSON text made safe as the content of a <script type="application/json">
// element: "<", ">" and "&" (which could end the element or start a comment)
// and U+2028, U+2029 become \u escapes, which JSON reads as the same text.
std::string ScriptSafeJson(std::string_view json);

void WriteReportPage(const std::string& file, const report::Report& report, std::ostream& out);

// Reports are added one at a time and dropped, as for "summary". Every file
// given is accounted for: a report's row, or a file that could not be read
// with the reason the terminal commands give.
class FleetPage {
 public:
  // page: where the report's own page is, relative to the fleet's page ("":
  // none was written).
  void Add(const std::string& file, const report::Report& report, const std::string& page = {});
  void AddUnreadable(const std::string& file, const report::ReadError& error);
  void Write(std::ostream& out) const;

 private:
  struct ReportRow {
    std::string file;
    std::string page;
    uint64_t collectTime = 0;
    uint64_t collectTickMs = 0;
    int32_t collectError = 0;
    BootLandmarks landmarks;
  };
  struct Unreadable {
    std::string file;
    std::string reason;
  };
  Summary summary_;
  BootStatistics boot_;
  std::vector<ReportRow> reports_;
  std::vector<Unreadable> unreadable_;
};

// Beside a fleet's page PAGE.html, the folder PAGE_reports holds each
// report's own page, named by its place among the files given: "17.html".
std::string ReportPagesFolder(const std::string& fleetPage);

// "html FILE" (one report's page), "html DIR|FILE..." (the fleet's page) or
// "html --compare A B" (two fleets); the code it exits with goes to exitCode.
void AddHtmlCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
