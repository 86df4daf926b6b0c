#include "tools/psp_report/model/fleet_comparison.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <optional>
#include <thread>
#include <unordered_map>

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/parallel_reports.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/saturating.h"

namespace psp::tool {
namespace {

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

bool IsImageMeasure(const std::string& measure) { return measure == kFirstStart || measure == kCpuTotal; }

std::string NameIn(const FleetFigures& a, const FleetFigures& b, const std::string& key) {
  const auto x = a.names().find(key), y = b.names().find(key);
  if (x == a.names().end()) return y->second;
  if (y == b.names().end()) return x->second;
  return std::max(x->second, y->second);
}

template <class Work>
void OnAllCores(size_t count, Work work) {
  const unsigned threads = ReportThreads();
  std::atomic<size_t> next{0};
  auto run = [&] {
    for (size_t i; (i = next++) < count;) work(i);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads && t < count; ++t) pool.emplace_back(run);
  run();
  for (auto& t : pool) t.join();
}

}  // namespace

void FleetFigures::Add(const report::Report& report) {
  const BootModel model(report, cache_);
  ++reports_;
  struct Image {
    std::optional<int64_t> firstStart;
    std::optional<int64_t> cpu;
  };
  std::unordered_map<std::string, Image> images;
  for (const BootRecord& r : model.records()) {
    if (r.stored->imagePath.empty()) continue;
    const ImageNames& n = *r.names;
    auto [name, added] = names_.try_emplace(n.key, n.shown);
    if (!added && n.shown > name->second) name->second = n.shown;
    Image& image = images[n.key];
    if (r.UsableStart()) image.firstStart = std::min(image.firstStart.value_or(INT64_MAX), *r.startMs());
    if (r.cpuMs()) image.cpu = SaturatingAdd(image.cpu.value_or(0), *r.cpuMs());
  }
  for (const auto& [key, image] : images) {
    ++presence_[key];
    if (image.firstStart) values_[{key, kFirstStart}].push_back(*image.firstStart);
    if (image.cpu) values_[{key, kCpuTotal}].push_back(*image.cpu);
  }
  // The start-up programs' first starts are their images' above; what the
  // landmarks add is about the boot as a whole.
  const BootLandmarks& boot = model.landmarks();
  if (boot.lastStart.startMs) values_[{kBootKey, kLastStart}].push_back(*boot.lastStart.startMs);
  values_[{kBootKey, kProcesses}].push_back(static_cast<int64_t>(boot.processes));
  values_[{kBootKey, kFailedRecords}].push_back(static_cast<int64_t>(boot.failedRecords));
}

void FleetFigures::Merge(const FleetFigures& other) {
  reports_ += other.reports_;
  for (const auto& [item, v] : other.values_) {
    auto& mine = values_[item];
    mine.insert(mine.end(), v.begin(), v.end());
  }
  for (const auto& [key, n] : other.presence_) presence_[key] += n;
  for (const auto& [key, shown] : other.names_) {
    auto [name, added] = names_.try_emplace(key, shown);
    if (!added && shown > name->second) name->second = shown;
  }
}

Comparison CompareFleets(const FleetFigures& a, const FleetFigures& b, const CompareOptions& options) {
  Comparison c;
  c.aReports = a.reports();
  c.bReports = b.reports();
  const uint64_t minReports = std::max<uint64_t>(options.minReports, 1);

  // Every median and 90th percentile with enough reports in both groups.
  struct Tested {
    CompareItem item;
    size_t aReports, bReports;
    ShiftEstimate estimate;
  };
  std::vector<Tested> tested;
  for (const auto& [item, aValues] : a.values()) {
    const auto it = b.values().find(item);
    if (it == b.values().end() || aValues.size() < minReports || it->second.size() < minReports) continue;
    tested.push_back({item, aValues.size(), it->second.size(), {}});
  }
  // The bootstrap is the cost; items are independent, so they share the cores.
  OnAllCores(tested.size(), [&](size_t i) {
    Tested& t = tested[i];
    t.estimate = BootstrapShift(a.values().at(t.item), b.values().at(t.item), options.resamples,
                                options.seed ^ StableHash(t.item));
  });

  // Every image's share of reports, where one group has it in enough reports.
  std::vector<ShareFinding> shares;
  if (c.aReports != 0 && c.bReports != 0) {
    std::map<std::string, std::pair<uint64_t, uint64_t>> present;
    for (const auto& [key, n] : a.presence()) present[key].first = n;
    for (const auto& [key, n] : b.presence()) present[key].second = n;
    for (const auto& [key, n] : present)
      if (std::max(n.first, n.second) >= minReports)
        shares.push_back({key, NameIn(a, b, key), CompareShares(n.first, c.aReports, n.second, c.bReports)});
  }

  std::vector<double> p;
  for (const Tested& t : tested) p.push_back(t.estimate.median.p), p.push_back(t.estimate.p90.p);
  for (const ShareFinding& s : shares) p.push_back(s.estimate.p);
  c.quantilesTested = 2 * tested.size();
  c.sharesTested = shares.size();
  std::vector<bool> finding;
  c.largestP = FindingsAt(p, options.falseDiscoveryRate, finding);


  for (size_t i = 0; i < tested.size(); ++i) {
    const Tested& t = tested[i];
    const bool image = IsImageMeasure(t.item.measure);
    for (int k = 0; k < 2; ++k) {
      const QuantileShift& q = k == 0 ? t.estimate.median : t.estimate.p90;
      if (!finding[2 * i + k] || Magnitude(q.shift) < static_cast<uint64_t>(options.minDelta)) continue;
      c.changes.push_back({t.item, image ? NameIn(a, b, t.item.key) : t.item.key, k == 0 ? "median" : "p90",
                           image || t.item.measure == kLastStart ? "ms" : "", t.aReports, t.bReports, q});
    }
  }
  std::sort(c.changes.begin(), c.changes.end(), [](const QuantileFinding& x, const QuantileFinding& y) {
    const uint64_t dx = Magnitude(x.estimate.shift), dy = Magnitude(y.estimate.shift);
    if (dx != dy) return dx > dy;
    if (x.item != y.item) return x.item < y.item;
    return x.statistic < y.statistic;
  });

  for (size_t i = 0; i < shares.size(); ++i) {
    ShareFinding& s = shares[i];
    if (s.estimate.aHave == 0 && s.estimate.bHave >= minReports)
      c.appeared.push_back(std::move(s));
    else if (s.estimate.bHave == 0 && s.estimate.aHave >= minReports)
      c.vanished.push_back(std::move(s));
    else if (finding[2 * tested.size() + i] && s.estimate.aHave != 0 && s.estimate.bHave != 0)
      c.shares.push_back(std::move(s));
  }
  auto byShift = [](const ShareFinding& x, const ShareFinding& y) {
    const double dx = std::abs(x.estimate.shift), dy = std::abs(y.estimate.shift);
    if (dx != dy) return dx > dy;
    return x.key < y.key;
  };
  for (auto* list : {&c.shares, &c.appeared, &c.vanished}) std::sort(list->begin(), list->end(), byShift);
  return c;
}

std::string ControlledText(const CompareOptions& options) {
  const auto percent = [](double share) {
    std::string s = std::to_string(share * 100);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s + "%";
  };
  return "expected share of false findings among those listed at most " + percent(options.falseDiscoveryRate) +
         " (Benjamini-Hochberg over the p-values of all figures tested)";
}

}  // namespace psp::tool
