#include "tools/psp_report/summary_command.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>

#include "tools/psp_report/command_line.h"
#include "tools/psp_report/record_view.h"
#include "tools/psp_report/report_inputs.h"
#include "tools/psp_report/text_match.h"
#include "tools/psp_report/utf8_text.h"

namespace psp::tool {

void Summary::Add(const report::Report& report) {
  ++reports_;
  for (const auto& r : report.records) {
    std::string name = ImageName(r);
    if (name.empty()) continue;
    Entry& e = images_[FoldCase(name)];
    if (e.summary.name.empty()) e.summary.name = std::move(name);
    if (e.lastReport != reports_) {
      e.lastReport = reports_;
      ++e.summary.reports;
    }
    ++e.summary.records;
    if (const auto start = StartMs(r); start && *start >= 0) e.summary.startMs.Add(*start);
    if (const auto cpu = CpuMs(r)) e.summary.cpuMs.Add(*cpu);
  }
}

std::vector<const ImageSummary*> Summary::Sorted() const {
  std::vector<const ImageSummary*> out;
  out.reserve(images_.size());
  for (const auto& [key, e] : images_) out.push_back(&e.summary);
  std::sort(out.begin(), out.end(), [](const ImageSummary* a, const ImageSummary* b) {
    const auto ma = a->startMs.At(0.5), mb = b->startMs.At(0.5);
    if (ma.has_value() != mb.has_value()) return ma.has_value();
    if (ma && *ma != *mb) return *ma < *mb;
    return a->name < b->name;
  });
  return out;
}

namespace {

std::string Cell(const Quantiles& q, double at) {
  const auto v = q.At(at);
  if (!v) return "n/a";
  return (q.approximate() ? "~" : "") + std::to_string(*v);
}

std::string Right(const std::string& s, size_t width) {
  return PadToWidth(s, width, Align::kRight);
}

}  // namespace

void Summary::Print(std::ostream& out) const {
  const auto rows = Sorted();
  out << reports_ << " reports, " << rows.size() << " image names\n\n";
  const size_t w = 11;
  out << Right("REPORTS", 8) << Right("RECORDS", 9) << Right("START p50", w) << Right("START p90", w)
      << Right("CPU p50", w) << Right("CPU p90", w) << "  IMAGE\n";
  for (const ImageSummary* s : rows)
    out << Right(std::to_string(s->reports), 8) << Right(std::to_string(s->records), 9)
        << Right(Cell(s->startMs, 0.5), w) << Right(Cell(s->startMs, 0.9), w)
        << Right(Cell(s->cpuMs, 0.5), w) << Right(Cell(s->cpuMs, 0.9), w) << "  " << s->name
        << '\n';
  out << "times in ms; p50 is the median, p90 the 90th percentile (nearest rank)";
  out << "; ~ marks values binned to within 0.4%\n";
}

namespace {

struct SummaryCommandOptions {
  std::vector<std::string> files;
};

}  // namespace

void AddSummaryCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<SummaryCommandOptions>();
  auto* command = app.add_subcommand("summary", "Per image name across many reports");
  command->add_option("FILE", options->files, "Report files or folders of them")->required();
  command->callback([options, &exitCode] {
    Summary summary;
    exitCode = ForEachReport(ExpandInputs(options->files, std::cerr), std::cerr,
                             [&](const std::string&, const report::Report& r) { summary.Add(r); });
    summary.Print(std::cout);
  });
}

}  // namespace psp::tool
