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

struct HtmlCommandOptions {
  std::vector<std::string> files;
  std::string output;
  bool compare = false;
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
    // A page written to a file gets each report's page beside it; one on
    // standard output has nowhere to keep them.
    const bool toFile = !options->output.empty() && options->output != "-";
    if (!toFile) {
      // Each block of reports makes its rows of the page, which takes them in
      // file order; the images' summary, whose sums do not depend on the
      // order, each worker keeps for all the blocks it reads, names with it.
      struct WorkerPart {
        FleetPage images;
        ImageNameCache names;
      };
      PerWorker<WorkerPart> workers;
      struct Block {
        FleetPage rows;
        WorkerPart* worker;
      };
      const int read = ForEachReportInOrder<Block>(
          inputs, std::cerr, [&] { return Block{FleetPage(), &workers.Mine()}; },
          [](Block& block, const std::string& path, const report::Report& r) {
            block.worker->images.AddImages(r);
            block.rows.AddRow(path, BootModel(r, block.worker->names));
          },
          [&](Block& block) { fleet.Merge(std::move(block.rows)); },
          [](Block& block, const std::string& path, const report::ReadError& e) { block.rows.AddUnreadable(path, e); });
      workers.ForEach([&](WorkerPart& worker) { fleet.Merge(std::move(worker.images)); });
      const int written = WriteOutput(options->output, [&](std::ostream& out) { fleet.Write(out); });
      exitCode = read != kExitOk ? read : written;
      return;
    }
    const std::string folder = toFile ? ReportPagesFolder(options->output) : "";
    int pagesWritten = toFile ? MakePagesFolder(folder) : kExitOk;
    const std::string linkFolder = FolderName(folder);
    // Workers read the reports and make their pages; the fleet's page takes
    // them in file order, each page written under its place in that order.
    struct Read {
      std::string path;
      std::optional<report::Report> report;
      std::optional<report::ReadError> error;
      std::string page;
    };
    struct Part {
      std::vector<Read> files;
    };
    size_t position = 0;
    const int read = ForEachReportInOrder<Part>(
        inputs, std::cerr, [] { return Part(); },
        [&](Part& part, const std::string& path, const report::Report& r) {
          Read file{path, r, std::nullopt, {}};
          if (toFile) {
            std::ostringstream page;
            WriteReportPage(path, r, page);
            file.page = std::move(page).str();
          }
          part.files.push_back(std::move(file));
        },
        [&](Part& part) {
          for (Read& file : part.files) {
            ++position;
            if (file.error) {
              fleet.AddUnreadable(file.path, *file.error);
              continue;
            }
            const std::string name = std::to_string(position) + ".html";
            std::string link;
            if (toFile && pagesWritten == kExitOk) {
              pagesWritten = WriteOutput(folder + "/" + name, [&](std::ostream& out) { out << file.page; });
              if (pagesWritten == kExitOk) link = linkFolder + "/" + name;
            }
            fleet.Add(file.path, *file.report, link);
          }
        },
        [](Part& part, const std::string& path, const report::ReadError& e) {
          part.files.push_back({path, std::nullopt, e, {}});
        });
    const int written = WriteOutput(options->output, [&](std::ostream& out) { fleet.Write(out); });
    exitCode = read != kExitOk ? read : written != kExitOk ? written : pagesWritten;
  });
}

}  // namespace psp::tool
