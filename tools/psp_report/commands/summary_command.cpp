#include "tools/psp_report/commands/summary_command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>

#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

Summary::Entry& Summary::EntryOf(const report::ReportRecord& r) {
  const std::u16string_view stored = StoredImageName(r);
  if (auto it = byStoredName_.find(stored); it != byStoredName_.end()) return *it->second;
  // One-off names would grow this map without end; it only saves work.
  if (byStoredName_.size() >= (1 << 16)) byStoredName_.clear();
  std::string shown = ToPrintableUtf8(stored);
  std::string key = ImageKey(stored);
  Entry& e = images_[key];
  if (e.summary.key.empty()) e.summary.key = std::move(key);
  if (e.summary.name.empty() || shown > e.summary.name) e.summary.name = std::move(shown);
  byStoredName_.emplace(std::u16string(stored), &e);
  return e;
}

void Summary::Add(const report::Report& report) {
  ++reports_;
  for (const auto& r : report.records) {
    if (r.imagePath.empty()) {
      ++unnamed_;
      continue;
    }
    Entry& e = EntryOf(r);
    ImageSummary& s = e.summary;
    if (e.lastReport != reports_) {
      e.lastReport = reports_;
      ++s.reports;
    }
    ++s.records;
    s.failed += r.failureStage != 0;
    const auto start = StartMs(r);
    const auto cpu = CpuMs(r);
    if (start && *start >= 0) s.startMs.Add(*start);
    if (cpu) s.cpuMs.Add(*cpu);
    s.missing += !(start && *start >= 0 && cpu);
  }
}

std::vector<const ImageSummary*> Summary::Rows(const SummaryOptions& options) const {
  const std::string needle = FoldCase(options.grep);
  std::vector<const ImageSummary*> out;
  for (const auto& [key, e] : images_)
    if (e.summary.reports >= options.minReports && key.find(needle) != std::string::npos)
      out.push_back(&e.summary);
  // Medians once each, not once per comparison.
  struct Keyed {
    std::optional<int64_t> median;
    const ImageSummary* s;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(out.size());
  for (const ImageSummary* s : out) {
    const Quantiles& q = options.sort == SummarySort::kCpu ? s->cpuMs : s->startMs;
    keyed.push_back({q.At(0.5), s});
  }
  const bool largestFirst = options.sort == SummarySort::kCpu;
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (options.sort == SummarySort::kCount && a.s->reports != b.s->reports) return a.s->reports > b.s->reports;
    if (options.sort != SummarySort::kCount) {
      if (a.median.has_value() != b.median.has_value()) return a.median.has_value();
      if (a.median && *a.median != *b.median) return largestFirst ? *a.median > *b.median : *a.median < *b.median;
    }
    return a.s->name < b.s->name;
  });
  out.clear();
  for (const Keyed& k : keyed) out.push_back(k.s);
  if (options.top != 0 && out.size() > options.top) out.resize(options.top);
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

void Summary::Print(const SummaryOptions& options, std::ostream& out) const {
  const auto rows = Rows(options);
  out << reports_ << " reports, " << images_.size() << " image names";
  if (rows.size() != images_.size()) out << ", " << rows.size() << " shown";
  out << '\n';
  if (unnamed_ != 0) out << unnamed_ << " records without an image path\n";
  out << '\n';
  const size_t w = 11;
  out << Right("REPORTS", 8) << Right("RECORDS", 9) << Right("FAILED", 8) << Right("N/A", 7)
      << Right("START p50", w) << Right("START p90", w) << Right("CPU p50", w) << Right("CPU p90", w)
      << "  IMAGE\n";
  for (const ImageSummary* s : rows)
    out << Right(std::to_string(s->reports), 8) << Right(std::to_string(s->records), 9)
        << Right(std::to_string(s->failed), 8) << Right(std::to_string(s->missing), 7)
        << Right(Cell(s->startMs, 0.5), w) << Right(Cell(s->startMs, 0.9), w) << Right(Cell(s->cpuMs, 0.5), w)
        << Right(Cell(s->cpuMs, 0.9), w) << "  " << s->name << '\n';
  out << "times in ms of every record (each process, not each report's first start or CPU total as\n"
         "in boot and compare); p50 is the median, p90 the 90th percentile (nearest rank); FAILED: records\n"
         "with a failure stage; N/A: records without a start time (or with a negative one) or without CPU\n"
         "time, left out of those figures; ~ marks values binned to within 0.4%\n";
}

namespace {

nlohmann::ordered_json QuantilesJson(const Quantiles& q) {
  auto at = [&](double p) { const auto v = q.At(p); return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(); };
  return {{"values", q.count()}, {"median", at(0.5)}, {"p90", at(0.9)}, {"approximate", q.approximate()}};
}

}  // namespace

void Summary::PrintJson(const SummaryOptions& options, std::ostream& out) const {
  nlohmann::ordered_json images = nlohmann::ordered_json::array();
  for (const ImageSummary* s : Rows(options))
    images.push_back({{"imageKey", s->key},
                      {"name", s->name},
                      {"reports", s->reports},
                      {"records", s->records},
                      {"failedRecords", s->failed},
                      {"recordsWithoutFigures", s->missing},
                      {"startTickMs", QuantilesJson(s->startMs)},
                      {"cpuTimeMs", QuantilesJson(s->cpuMs)}});
  const nlohmann::ordered_json doc{{"reports", reports_},
                                   {"imageNames", images_.size()},
                                   {"recordsWithoutImagePath", unnamed_},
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
    exitCode = ForEachReport(ExpandInputs(options->files, std::cerr), std::cerr,
                             [&](const std::string&, const report::Report& r) { summary.Add(r); });
    if (options->summary.json)
      summary.PrintJson(options->summary, std::cout);
    else
      summary.Print(options->summary, std::cout);
  });
}

}  // namespace psp::tool
