#include "tools/psp_report/commands/html_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/commands/compare_command.h"
#include "tools/psp_report/commands/trend_command.h"
#include "tools/psp_report/render/compare_page.h"
#include "tools/psp_report/render/fleet_page.h"
#include "tools/psp_report/render/html_pages.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/parallel_reports.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/model/slowest_reports.h"
#include "tools/psp_report/render/report_page_data.h"
#include "tools/psp_report/render/page_output.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

using nlohmann::json;

std::filesystem::path PathOf(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

std::string Utf8Of(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

std::string PagesFolderBeside(const std::string& page, const std::string& suffix) {
  const std::filesystem::path p = PathOf(page);
  return Utf8Of(p.parent_path() / (p.stem().u8string() + std::u8string(suffix.begin(), suffix.end())));
}

std::string ReportPagesFolder(const std::string& fleetPage) { return PagesFolderBeside(fleetPage, "_reports"); }

int MakePagesFolder(const std::string& folder) {
  std::error_code ec;
  // Only the folder of pages: a missing folder above it is the output's fault, said once.
  const bool made = std::filesystem::create_directory(PathOf(folder), ec);
  if (!made && !ec && !std::filesystem::is_directory(PathOf(folder), ec))
    ec = std::make_error_code(std::errc::not_a_directory);
  if (!ec) return kExitOk;
  std::cerr << PrintableFromBytes(folder) << ": cannot be created: " << ec.message() << '\n';
  return kExitOutputFailed;
}

std::string FolderName(const std::string& folder) { return Utf8Of(PathOf(folder).filename()); }

namespace {

// Where a report of the fleet came from: its file, and its place (from 1)
// among the files given, which names its page.
struct InputPlace {
  std::string path;
  size_t position;
};

// The pages of the count reports a reader looks into first (SlowestReports),
// in the folder beside the fleet's page, each with a link back to it; the
// fleet's rows get links to them.
int WriteReportPages(FleetPage& fleet, const std::vector<InputPlace>& places, const std::string& fleetPage, size_t count) {
  const std::string folder = ReportPagesFolder(fleetPage);
  if (const int made = MakePagesFolder(folder); made != kExitOk) return made;
  const std::string linkFolder = FolderName(folder);
  const std::string back = "../" + Utf8Of(PathOf(fleetPage).filename());
  int code = kExitOk;
  for (const size_t row : SlowestReports(fleet.reports(), [&](size_t i) -> const BootLandmarks& { return fleet.LandmarksOf(i); }, count)) {
    const InputPlace& place = places[row];
    // Read again (the first pass keeps none of the reports it has read), as
    // far as it was read then: a fault it met was said then.
    std::ostringstream faults;
    int fault = kExitOk;
    const auto report = LoadReportUpToFault(place.path, faults, fault);
    if (!report) {  // changed since
      std::cerr << faults.str();
      code = kExitBadReport;
      continue;
    }
    const std::string name = std::to_string(place.position) + ".html";
    const int written = WriteOutput(folder + "/" + name, [&](std::ostream& out) { WriteReportPage(place.path, *report, out, back); });
    if (written != kExitOk) return written;
    fleet.SetPage(row, linkFolder + "/" + name);
  }
  return code;
}

struct HtmlCommandOptions {
  std::vector<std::string> files;
  std::string output;
  bool compare = false;
  size_t reportPages = kReportPagesDefault;
  bool trend = false;
  CompareOptions compareOptions;
};

}  // namespace

void AddHtmlCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<HtmlCommandOptions>();
  auto* command = app.add_subcommand("html", "A page to explore in a browser: of one report, of a fleet, or of two fleets compared (--compare)");
  command->add_option("FILE", options->files,
                      "One report file (its own page), or folders and several files (the fleet's page)")
      ->required();
  command->add_option("-o,--output", options->output, "HTML file to write (default: standard output)");
  command->add_option("--report-pages", options->reportPages,
                      "With a fleet's page written to a file: how many reports get a page of their own beside it, "
                      "those latest to reach each landmark in turn (0: none)")
      ->capture_default_str();
  auto* compare = command->add_flag("--compare", options->compare,
                                    "Two groups A B, as compare takes them: the page of their comparison");
  command->add_flag("--trend", options->trend,
                    "Folders or files of a history of boots: the page of its trend, each change's comparison beside it")
      ->excludes(compare);
  AddCompareOptions(*command, options->compareOptions);
  command->callback([options, &exitCode] {
    if (options->trend) return void(exitCode = WriteTrendPages(options->files, options->output, options->compareOptions));
    if (options->compare) {
      if (options->files.size() != 2) throw CLI::ValidationError("--compare", "takes two groups: A B");
      CompareGroup a{options->files[0]}, b{options->files[1]};
      const int codeA = ReadCompareGroup(a);
      const int codeB = ReadCompareGroup(b);
      if (!BothGroupsReadable(a, b, std::cerr)) return void(exitCode = kExitBadReport);
      const Comparison c = CompareFleets(a.figures, b.figures, options->compareOptions);
      const int written = WriteOutput(options->output, [&](std::ostream& out) {
        WritePage(kComparePage, ComparePageData(a, b, c, options->compareOptions), out);
      });
      exitCode = codeA != kExitOk ? codeA : codeB != kExitOk ? codeB : written;
      return;
    }
    const std::vector<std::string> inputs = ExpandInputs(options->files, std::cerr);
    // One file named as such gets its own page; a folder, even of one file, is a fleet.
    if (options->files.size() == 1 && inputs == options->files) {
      int read = kExitOk;
      const auto report = LoadReportUpToFault(inputs[0], std::cerr, read);
      if (!report) return void(exitCode = read);
      const int written =
          WriteOutput(options->output, [&](std::ostream& out) { WriteReportPage(inputs[0], *report, out); });
      exitCode = read != kExitOk ? read : written;
      return;
    }
    FleetPage fleet;
    // Each block of reports makes its rows of the page on its worker, which
    // the page takes in file order; the images' summary, whose sums do not
    // depend on the order, each worker keeps for all the blocks it reads,
    // names with it. No report is kept or copied.
    struct WorkerPart {
      FleetPage images;
      ImageNameCache names;
    };
    PerWorker<WorkerPart> workers;
    struct Block {
      FleetPage rows;
      WorkerPart* worker;
      std::vector<std::optional<std::string>> files;  // in order: each report's path, none for a file that is not one
    };
    std::vector<InputPlace> places;  // of each report added, by the order added
    size_t position = 0;
    const int read = ForEachReportInOrder<Block>(
        inputs, std::cerr, [&] { return Block{FleetPage(), &workers.Mine(), {}}; },
        [](Block& block, const std::string& path, const report::Report& r) {
          block.worker->images.AddImages(r);
          block.rows.AddRow(path, BootModel(r, block.worker->names));
          block.files.emplace_back(path);
        },
        [&](Block& block) {
          for (const std::optional<std::string>& file : block.files) {
            ++position;
            if (file) places.push_back({*file, position});
          }
          fleet.Merge(std::move(block.rows));
        },
        [](Block& block, const std::string& path, const report::ReadError& e) {
          block.rows.AddUnreadable(path, e);
          block.files.emplace_back(std::nullopt);
        });
    workers.ForEach([&](WorkerPart& worker) { fleet.Merge(std::move(worker.images)); });
    // A page written to a file gets some reports' own pages beside it; one
    // on standard output has nowhere to keep them.
    const bool toFile = !options->output.empty() && options->output != "-";
    const int pagesWritten =
        toFile && options->reportPages > 0 ? WriteReportPages(fleet, places, options->output, options->reportPages) : kExitOk;
    const int written = WriteOutput(options->output, [&](std::ostream& out) { fleet.Write(out); });
    exitCode = read != kExitOk ? read : written != kExitOk ? written : pagesWritten;
  });
}

}  // namespace psp::tool
