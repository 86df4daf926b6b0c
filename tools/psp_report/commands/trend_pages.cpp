// "html --trend": the trend page, and beside it each change's compare page
// (the days before against the days after), as the fleet page has its
// reports' pages beside it.
#include <iostream>

#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/commands/html_command.h"
#include "tools/psp_report/commands/trend_command.h"
#include "tools/psp_report/model/parallel_reports.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/compare_page.h"
#include "tools/psp_report/render/html_pages.h"
#include "tools/psp_report/render/page_output.h"
#include "tools/psp_report/render/trend_page.h"
#include "tools/psp_report/render/trend_texts.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

int WriteTrendPages(const std::vector<std::string>& args, const std::string& output, const CompareOptions& compare) {
  const std::vector<std::string> files = ExpandInputs(args, std::cerr);
  TrendPageInput input;
  input.files = files.size();
  BootHistory history;
  // On every core, the unreadable files kept in file order.
  struct Part {
    BootHistory history;
    std::vector<std::pair<std::string, std::string>> unreadable;
  };
  const int read = ForEachReportInOrder<Part>(
      files, std::cerr, [] { return Part(); },
      [](Part& part, const std::string& path, const report::Report& r) { part.history.Add(path, r); },
      [&](Part& part) {
        history.Merge(part.history);
        input.unreadable.insert(input.unreadable.end(), part.unreadable.begin(), part.unreadable.end());
      },
      [](Part& part, const std::string& path, const report::ReadError& e) {
        part.unreadable.emplace_back(PrintableFromBytes(path), FailureReason(e));
      });
  if (!HasHistory(history, std::cerr)) return kExitBadReport;
  TrendOptions options;
  options.compare = compare;
  const Trend trend = FindTrend(history, options);

  // A page written to a file gets each comparison's page beside it.
  const bool toFile = !output.empty() && output != "-";
  const std::string folder = toFile ? PagesFolderBeside(output, "_changes") : "";
  int pagesWritten = toFile && !trend.comparisons.empty() ? MakePagesFolder(folder) : kExitOk;
  input.comparePages.assign(trend.comparisons.size(), "");
  for (size_t k = 0; toFile && pagesWritten == kExitOk && k < trend.comparisons.size(); ++k) {
    const StretchComparison& s = trend.comparisons[k];
    const std::string name = std::to_string(k + 1) + ".html";
    CompareGroup a{StretchText(s.beforeFirst, s.beforeLast), s.before, s.beforeReports, {}};
    CompareGroup b{StretchText(s.afterFirst, s.afterLast), s.after, s.afterReports, {}};
    pagesWritten = WriteOutput(folder + "/" + name, [&](std::ostream& out) {
      WritePage(kComparePage, ComparePageData(a, b, s.comparison, compare), out);
    });
    if (pagesWritten == kExitOk) input.comparePages[k] = FolderName(folder) + "/" + name;
  }
  const int written = WriteOutput(output, [&](std::ostream& out) {
    WritePage(kTrendPage, TrendPageData(history, trend, input, options), out);
  });
  return read != kExitOk ? read : written != kExitOk ? written : pagesWritten;
}

}  // namespace psp::tool
