// Any bytes, read as UTF-16 text and as a report: the printable form is valid
// UTF-8 without control characters, and every command's output of a report
// that decodes keeps to its format.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "report/report_reader.h"
#include "tools/psp_report/commands/boot_command.h"
#include "tools/psp_report/commands/chain_command.h"
#include "tools/psp_report/commands/compare_command.h"
#include "tools/psp_report/commands/diff_command.h"
#include "tools/psp_report/commands/export_command.h"
#include "tools/psp_report/commands/plot_command.h"
#include "tools/psp_report/commands/show_command.h"
#include "tools/psp_report/commands/summary_command.h"
#include "tools/psp_report/commands/tree_command.h"
#include "tools/psp_report/render/fleet_page.h"
#include "tools/psp_report/render/report_page_data.h"
#include "tools/psp_report/text/utf8_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool HasControl(const std::string& s, bool newlinesAllowed) {
  for (unsigned char c : s)
    if ((c < 0x20 && !(newlinesAllowed && c == '\n')) || c == 0x7F) return true;
  return false;
}

// CSV: quotes pair up, and a control character other than the line break
// stands only inside a quoted field.
bool ControlOnlyQuoted(const std::string& csv) {
  bool quoted = false;
  for (unsigned char c : csv) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && ((c < 0x20 && c != '\n') || c == 0x7F)) return false;
  }
  return !quoted;
}

void CheckText(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  const std::string printable = psp::tool::ToPrintableUtf8(text);
  // Valid UTF-8 with nothing left to escape comes back unchanged.
  Check(psp::tool::PrintableFromBytes(printable) == printable);
  Check(!HasControl(printable, false));
  const std::string utf8 = psp::tool::ToUtf8(text);
  Check(nlohmann::json::accept(nlohmann::json(utf8).dump()));
  const std::string cut = psp::tool::FitToWidth(printable, size % 17);
  Check(psp::tool::PrintableFromBytes(cut) == cut);
}

// A page's data block holds JSON and nothing that could end the element, and
// the page has no script but its own.
void CheckPage(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"psp-data\">";
  const size_t from = page.find(open);
  Check(from != std::string::npos);
  const size_t begin = from + open.size();
  const size_t end = page.find("</script>", begin);
  Check(end != std::string::npos);
  const std::string data = page.substr(begin, end - begin);
  Check(data.find('<') == std::string::npos && data.find("\xE2\x80\xA8") == std::string::npos);
  Check(nlohmann::json::accept(data));
  size_t scripts = 0;
  for (size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
  Check(scripts == 2);
}

void CheckCommands(const psp::report::Report& r) {
  using namespace psp::tool;
  std::ostringstream show, tree, diff, plot, plotTree, json, csv, summary, boot, bootJson, chain, errors, reportsJson,
      reportsCsv, comparison;
  ShowOptions options;
  options.width = 80;
  Show(r, options, show);
  Tree(r, {}, tree);
  Tree(r, {40, "a"}, tree);
  PrintBoot("fuzz", r, 60, boot);
  PrintBootJson("fuzz", r, bootJson);
  Check(nlohmann::json::accept(bootJson.str()));
  Chain(r, {"", 50}, chain, errors);
  Diff(r, r, {}, diff);
  Plot(r, {"fuzz"}, plot);
  PlotOptions asTree{"fuzz"};
  asTree.timeline.order = TimelineOrder::kTree;
  asTree.timeline.expand = r.records.size() % 2 == 1;
  asTree.timeline.top = r.records.size() % 5;
  Plot(r, asTree, plotTree);
  TableExport(ExportTable::kRecords, ExportFormat::kJson, json).Add("fuzz", r);
  TableExport(ExportTable::kRecords, ExportFormat::kCsv, csv).Add("fuzz", r);
  TableExport(ExportTable::kReports, ExportFormat::kJson, reportsJson).Add("fuzz", r);
  TableExport(ExportTable::kReports, ExportFormat::kCsv, reportsCsv).Add("fuzz", r);
  Summary s;
  s.Add(r);
  PrintSummary(s, {}, summary);
  // A report against itself: nothing moved.
  CompareGroup a{"fuzz"};
  a.figures.Add("fuzz.dat", r);
  CompareOptions compare;
  compare.minMachines = 1;
  const Comparison c = CompareFleets(a.figures, a.figures, compare);
  Check(c.Listed() == 0);
  PrintComparison(c, a, a, compare, comparison);
  // Outputs for people escape every control character; the CSV tables carry
  // texts as stored, inside their quotes.
  for (const std::ostringstream* text :
       {&show, &tree, &diff, &plot, &plotTree, &summary, &boot, &chain, &comparison})
    Check(!HasControl(text->str(), true));
  Check(ControlOnlyQuoted(csv.str()) && ControlOnlyQuoted(reportsCsv.str()));
  // One JSON object a record, all with the same keys.
  auto objects = [](const std::string& text) {
    std::istringstream lines(text);
    size_t n = 0;
    size_t keys = 0;
    for (std::string line; std::getline(lines, line); ++n) {
      Check(nlohmann::json::accept(line));
      const size_t k = nlohmann::json::parse(line).size();
      Check(n == 0 || k == keys);
      keys = k;
    }
    return n;
  };
  Check(objects(json.str()) == r.records.size());
  Check(objects(reportsJson.str()) == 1);
  std::ostringstream page, fleetPage;
  WriteReportPage("fuzz", r, page);
  FleetPage fleet;
  fleet.Add("fuzz", r);
  fleet.Write(fleetPage);
  CheckPage(page.str());
  CheckPage(fleetPage.str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckText(data, size);
  psp::report::Report report;
  if (!psp::report::ParseReport({data, size}, report)) CheckCommands(report);
  return 0;
}
