#include "tools/psp_report/commands/compare_command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <thread>
#include <unordered_map>

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/model/saturating.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

constexpr const char* kStart = "start";
constexpr const char* kCpu = "cpu";
constexpr const char* kBoot = "boot";
constexpr const char* kLastStart = "last start";
constexpr const char* kProcesses = "processes";
constexpr const char* kFailedRecords = "failed records";

// FNV-1a: a hash that is the same everywhere, so each item's resamples are
// too, whatever the order or the thread that computes them.
uint64_t StableHash(const CompareItem& item) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const std::string* s : {&item.key, &item.measure}) {
    for (unsigned char c : *s) h = (h ^ c) * 0x100000001b3ull;
    h = (h ^ 0xFF) * 0x100000001b3ull;
  }
  return h;
}

}  // namespace

void FleetFigures::Add(const report::Report& report) {
  ++reports_;
  struct Image {
    std::optional<int64_t> firstStart;
    std::optional<int64_t> cpu;
  };
  std::unordered_map<std::string, Image> images;
  for (const auto& r : report.records) {
    if (r.imagePath.empty()) continue;
    const ImageNames& n = cache_.Of(r);
    auto [name, added] = names_.try_emplace(n.key, n.shown);
    if (!added && n.shown > name->second) name->second = n.shown;
    Image& image = images[n.key];
    if (const auto start = StartMs(r); start && *start >= 0)
      image.firstStart = image.firstStart ? std::min(*image.firstStart, *start) : *start;
    if (const auto cpu = CpuMs(r)) image.cpu = SaturatingAdd(image.cpu.value_or(0), *cpu);
  }
  for (const auto& [key, image] : images) {
    if (image.firstStart) values_[{key, kStart}].push_back(*image.firstStart);
    if (image.cpu) values_[{key, kCpu}].push_back(*image.cpu);
  }
  // The start-up programs' first starts are their images' starts above; what
  // the landmarks add is about the boot as a whole.
  const BootLandmarks boot = FindBootLandmarks(report);
  if (boot.lastStart.startMs) values_[{kBoot, kLastStart}].push_back(*boot.lastStart.startMs);
  values_[{kBoot, kProcesses}].push_back(static_cast<int64_t>(boot.processes));
  values_[{kBoot, kFailedRecords}].push_back(static_cast<int64_t>(boot.failedRecords));
}

Comparison CompareFleets(const FleetFigures& a, const FleetFigures& b, const CompareOptions& options) {
  Comparison c;
  c.aReports = a.reports();
  c.bReports = b.reports();
  std::vector<CompareRow> candidates;
  for (const auto& [item, aValues] : a.values()) {
    const auto it = b.values().find(item);
    if (it == b.values().end()) continue;
    const auto& bValues = it->second;
    if (aValues.size() < std::max<uint64_t>(options.minReports, 1) ||
        bValues.size() < std::max<uint64_t>(options.minReports, 1))
      continue;
    ++c.compared;
    CompareRow row;
    row.item = item;
    row.aReports = aValues.size();
    row.bReports = bValues.size();
    // The medians alone settle most items: a shift no larger than asked for
    // is not listed whatever its interval.
    std::vector<int64_t> scratch = aValues;
    row.estimate.aMedian = NearestRank(scratch, 0.5);
    scratch = bValues;
    row.estimate.bMedian = NearestRank(scratch, 0.5);
    const int64_t shift = SaturatingSub(row.estimate.bMedian, row.estimate.aMedian);
    if (Magnitude(shift) <= static_cast<uint64_t>(options.minDelta)) continue;
    const bool image = item.measure == kStart || item.measure == kCpu;
    // An image figure in both groups has a name in both.
    row.name = image ? std::max(a.names().at(item.key), b.names().at(item.key)) : item.key;
    row.unit = image || item.measure == kLastStart ? "ms" : "";
    candidates.push_back(std::move(row));
  }

  // The bootstrap is the cost; items are independent, so they share the cores.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < candidates.size();) {
      CompareRow& row = candidates[i];
      row.estimate = BootstrapShift(a.values().at(row.item), b.values().at(row.item), options.resamples,
                                    options.seed ^ StableHash(row.item));
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads && t < candidates.size(); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  for (CompareRow& row : candidates)
    if (row.estimate.ExcludesZero()) c.rows.push_back(std::move(row));
  std::sort(c.rows.begin(), c.rows.end(), [](const CompareRow& x, const CompareRow& y) {
    const uint64_t dx = Magnitude(x.estimate.shift), dy = Magnitude(y.estimate.shift);
    if (dx != dy) return dx > dy;
    return x.item < y.item;
  });
  return c;
}

namespace {

std::string Signed(int64_t v) { return (v > 0 ? "+" : "") + std::to_string(v); }

void PrintJson(const Comparison& c, const CompareOptions& options, std::ostream& out) {
  nlohmann::ordered_json doc;
  doc["aReports"] = c.aReports;
  doc["bReports"] = c.bReports;
  doc["compared"] = c.compared;
  doc["resamples"] = options.resamples;
  doc["seed"] = options.seed;
  doc["minDelta"] = options.minDelta;
  doc["changes"] = nlohmann::ordered_json::array();
  for (const CompareRow& r : c.rows) {
    nlohmann::ordered_json row;
    row["name"] = r.name;
    row["key"] = r.item.key;
    row["measure"] = r.item.measure;
    row["unit"] = r.unit;
    row["aMedian"] = r.estimate.aMedian;
    row["bMedian"] = r.estimate.bMedian;
    row["shift"] = r.estimate.shift;
    row["low"] = r.estimate.low;
    row["high"] = r.estimate.high;
    row["aReports"] = r.aReports;
    row["bReports"] = r.bReports;
    doc["changes"].push_back(std::move(row));
  }
  out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

std::string Right(const std::string& s, size_t width) { return PadToWidth(s, width, Align::kRight); }

}  // namespace

void PrintComparison(const Comparison& c, const CompareOptions& options, std::ostream& out) {
  if (options.json) return PrintJson(c, options, out);
  out << "A: " << c.aReports << " reports, B: " << c.bReports << " reports; " << c.compared
      << " figures in at least " << options.minReports << " reports of each\n";
  out << c.rows.size() << " changes larger than " << options.minDelta
      << " whose 95% interval excludes 0 (bootstrap over reports, " << options.resamples << " resamples, seed "
      << options.seed << ")\n";
  if (c.rows.empty()) return;
  out << '\n'
      << Right("SHIFT", 9) << Right("95% INTERVAL", 20) << Right("A p50", 10) << Right("B p50", 10)
      << Right("A n", 7) << Right("B n", 7) << "  WHAT\n";
  for (const CompareRow& r : c.rows) {
    const std::string unit = r.unit.empty() ? "" : " " + r.unit;
    out << Right(Signed(r.estimate.shift) + unit, 9)
        << Right("[" + Signed(r.estimate.low) + ", " + Signed(r.estimate.high) + "]", 20)
        << Right(std::to_string(r.estimate.aMedian), 10) << Right(std::to_string(r.estimate.bMedian), 10)
        << Right(std::to_string(r.aReports), 7) << Right(std::to_string(r.bReports), 7) << "  " << r.name << ' '
        << r.item.measure << '\n';
  }
  out << "shift: B's median less A's (nearest rank); start: an image's earliest start in a report, cpu: the\n"
         "CPU time of all its processes; n: reports with the figure. About 1 in 20 unchanged figures falls\n"
         "outside its interval by chance: --min-delta keeps those small ones out.\n";
}

namespace {

struct CompareCommandOptions {
  std::string a, b;
  CompareOptions compare;
};

}  // namespace

void AddCompareCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<CompareCommandOptions>();
  CompareOptions& c = options->compare;
  auto* command = app.add_subcommand("compare", "Two fleets side by side: what moved, with a 95% interval");
  command->add_option("A", options->a, "First group: a folder of reports, or a file that lists them")->required();
  command->add_option("B", options->b, "Second group, the same way")->required();
  command->add_option("--min-delta", c.minDelta, "List only shifts larger than N (ms, or a count; default 0)")
      ->check(CLI::Range(int64_t{0}, int64_t{kMaxCount}));
  command->add_option("--min-reports", c.minReports, "Compare only figures found in N reports of each group (default 5)")
      ->check(CLI::Range(uint64_t{1}, uint64_t{kMaxCount}));
  command->add_option("--resamples", c.resamples, "Bootstrap resamples (default 1000)")
      ->check(CLI::Range(uint32_t{100}, uint32_t{100000}));
  command->add_option("--seed", c.seed, "Seed of the resampling: the same seed, the same intervals (default 1)");
  command->add_flag("--json", c.json, "The changes as one JSON document");
  command->callback([options, &exitCode] {
    FleetFigures a, b;
    auto group = [](const std::string& arg, FleetFigures& f) {
      const auto files = ExpandGroup(arg, std::cerr);
      if (!files) return kExitBadReport;
      return ForEachReport(*files, std::cerr, [&f](const std::string&, const report::Report& r) { f.Add(r); });
    };
    const int codeA = group(options->a, a);
    const int codeB = group(options->b, b);
    exitCode = codeA != kExitOk ? codeA : codeB;
    PrintComparison(CompareFleets(a, b, options->compare), options->compare, std::cout);
  });
}

}  // namespace psp::tool
