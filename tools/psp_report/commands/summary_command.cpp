#include "tools/psp_report/commands/summary_command.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/model/parallel_reports.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/figures_json.h"
#include "tools/psp_report/text/utf8_text.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

std::string Right(const std::string& s, size_t width) {
  return PadToWidth(s, width, Align::kRight);
}

}  // namespace

void PrintSummary(const Summary& summary, const SummaryOptions& options, std::ostream& out) {
  const auto rows = summary.Rows(options);
  out << Counted(summary.reports(), "report", "reports") << ", " << Counted(summary.images(), "image name", "image names");
  if (rows.size() != summary.images()) out << ", " << rows.size() << " shown";
  out << '\n';
  if (summary.unnamed() != 0) out << Counted(summary.unnamed(), "record", "records") << " without an image path\n";
  out << '\n';
  const size_t w = 11;
  out << Right("REPORTS", 8) << Right("RECORDS", 9) << Right("FAILED", 8) << Right("N/A", 7)
      << Right("START p50", w) << Right("START p90", w) << Right("CPU p50", w) << Right("CPU p90", w)
      << "  IMAGE\n";
  for (const ImageSummary* s : rows)
    out << Right(std::to_string(s->reports), 8) << Right(std::to_string(s->records), 9)
        << Right(std::to_string(s->failed), 8) << Right(std::to_string(s->missing), 7)
        << Right(QuantileText(s->startMs, 0.5).text, w) << Right(QuantileText(s->startMs, 0.9).text, w) << Right(QuantileText(s->cpuMs, 0.5).text, w)
        << Right(QuantileText(s->cpuMs, 0.9).text, w) << "  " << s->name << '\n';
  out << "times in ms of every record (each process, not each report's first start or CPU total as\n"
         "in boot and compare); p50 is the median, p90 the 90th percentile (nearest rank); FAILED: records\n"
         "with a failure stage; N/A: records without a start time (or with one that cannot be right: below\n"
         "zero or after the collection) or without CPU time, left out of those figures; ~ marks values\n"
         "binned to within 0.4%\n";
}

void PrintSummaryJson(const Summary& summary, const SummaryOptions& options, std::ostream& out) {
  nlohmann::ordered_json images = nlohmann::ordered_json::array();
  for (const ImageSummary* s : summary.Rows(options))
    images.push_back(ImageSummaryJson(*s));
  const nlohmann::ordered_json doc{{"reports", summary.reports()},
                                   {"imageNames", summary.images()},
                                   {"recordsWithoutImagePath", summary.unnamed()},
                                   {"images", std::move(images)}};
  out << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

namespace {

struct SummaryCommandOptions {
  std::vector<std::string> files;
  SummaryOptions summary;
};

}  // namespace

void AddSummaryCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<SummaryCommandOptions>();
  SummaryOptions& s = options->summary;
  auto* command = app.add_subcommand("summary", "Per image name across many reports");
  command->add_option("FILE", options->files, "Report files or folders of them")->required();
  command->add_option("--sort", s.sort,
                      "start: median start, earliest first (the default); cpu: median CPU, largest first; "
                      "count: reports, most first")
      ->transform(OneOf<SummarySort>(
          {{"start", SummarySort::kStart}, {"cpu", SummarySort::kCpu}, {"count", SummarySort::kCount}}));
  command->add_option("--top", s.top, "Only the first N images after sorting")->check(CLI::Range(size_t{0}, kMaxCount));
  command->add_option("--min-reports", s.minReports, "Only images seen in at least N reports")
      ->check(CLI::Range(uint64_t{0}, uint64_t{kMaxCount}));
  command->add_option("--grep", s.grep, "Only images whose name holds TEXT (any case)");
  command->add_flag("--json", s.json, "As one JSON document");
  command->callback([options, &exitCode] {
    Summary summary;
    exitCode = ForEachReportInAnyOrder<Summary>(
        ExpandInputs(options->files, std::cerr), std::cerr, [] { return Summary(); },
        [](Summary& part, const std::string&, const report::Report& r) { part.Add(r); },
        [&](Summary& part) { summary.Merge(part); });
    if (options->summary.json)
      PrintSummaryJson(summary, options->summary, std::cout);
    else
      PrintSummary(summary, options->summary, std::cout);
  });
}

}  // namespace psp::tool
