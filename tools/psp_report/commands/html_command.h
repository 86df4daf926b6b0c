#pragma once
// "html": pages that open in any browser, offline: one report to explore
// (timeline, records, tree) or many reports summed up (the fleet). A page is
// one file; its data is JSON in a data block, shown by the page's own script.
// The pages' data: render/report_page_data.h, render/fleet_page.h,
// render/compare_page.h.
#include <cstddef>
#include <string>

namespace CLI {
class App;
}

namespace psp::tool {

// Beside a fleet's page PAGE.html, the folder PAGE_reports holds the own
// pages of some reports, named by their place among the files given:
// "17.html". At most kReportPagesDefault unless told (--report-pages): the
// pages take about 160 KB for a report of 300 records, and a fleet may have
// a hundred thousand reports.
std::string ReportPagesFolder(const std::string& fleetPage);
inline constexpr size_t kReportPagesDefault = 100;
// The same for other pages beside a page: PAGE + suffix.
std::string PagesFolderBeside(const std::string& page, const std::string& suffix);
// Creates such a folder (not those above it); a fault gets its line on
// standard error and kExitOutputFailed.
int MakePagesFolder(const std::string& folder);
// The folder's own name, as links from the page beside it start.
std::string FolderName(const std::string& folder);

// "html FILE" (one report's page), "html DIR|FILE..." (the fleet's page),
// "html --compare A B" (two fleets) or "html --trend DIR..." (a history);
// the code it exits with goes to exitCode.
void AddHtmlCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
