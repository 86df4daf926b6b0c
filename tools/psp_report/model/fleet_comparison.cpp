#include "tools/psp_report/model/fleet_comparison.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <tuple>

#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/parallel_reports.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/saturating.h"
#include "tools/psp_report/model/upload_copy_name.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

// The measures a boot gives, by their number in FleetFigures.
constexpr const char* kMeasures[] = {kFirstStart, kCpuTotal, kLastStart, kProcesses, kFailedRecords};
enum Measure : uint8_t { kFirstStartAt, kCpuTotalAt, kLastStartAt, kProcessesAt, kFailedRecordsAt };

constexpr uint64_t kFileTimePerSecond = 10'000'000;
constexpr uint64_t kFileTimePerMs = 10'000;

bool IsImageMeasure(const std::string& measure) { return measure == kFirstStart || measure == kCpuTotal; }

std::string NameIn(const FleetFigures& a, const FleetFigures& b, const std::string& key) {
  const auto x = a.names().find(key), y = b.names().find(key);
  if (x == a.names().end()) return y == b.names().end() ? key : y->second;
  if (y == b.names().end()) return x->second;
  return std::max(x->second, y->second);
}

// The median of a machine's boots (values sorted): the middle one, or the
// mean of the middle two rounded down.
int64_t MedianOfBoots(const std::vector<int64_t>& sorted, size_t from, size_t to) {
  const size_t n = to - from, mid = from + n / 2;
  if (n % 2 == 1) return sorted[mid];
  const __int128 sum = static_cast<__int128>(sorted[mid - 1]) + sorted[mid];
  return static_cast<int64_t>(sum >= 0 ? sum / 2 : -((-sum + 1) / 2));
}

std::vector<int64_t> ValuesOnly(const std::vector<std::pair<uint32_t, int64_t>>& v) {
  std::vector<int64_t> out;
  out.reserve(v.size());
  for (const auto& [machine, value] : v) out.push_back(value);
  return out;
}

// aHave of aOf against bHave of bOf, by Fisher's exact test.
TestedFigure ShareFigure(CompareItem item, std::string name, uint64_t aHave, uint64_t aOf, uint64_t bHave,
                         uint64_t bOf) {
  TestedFigure f;
  f.item = std::move(item);
  f.name = std::move(name);
  f.kind = kShareTest;
  f.test = "fisher";
  f.aCount = aOf;
  f.bCount = bOf;
  f.share = CompareShares(aHave, aOf, bHave, bOf);
  f.p = f.share.p;
  return f;
}

}  // namespace

uint32_t FleetFigures::ImageIndex(const std::string& key) {
  const auto [it, added] = imageIndex_.try_emplace(key, static_cast<uint32_t>(imageKeys_.size()));
  if (added) imageKeys_.push_back(key);
  return it->second;
}

void FleetFigures::Keep(std::pair<std::string, uint64_t> key, Boot boot) {
  const auto [it, added] = boots_.try_emplace(std::move(key));
  if (added || boot.path < it->second.path) it->second = std::move(boot);
}

void FleetFigures::Add(const std::string& path, const report::Report& report) {
  ++readable_;
  const auto copy = ParseUploadCopyName(path);
  // A path cannot be a machine identifier: 40 hexadecimal digits have no separator.
  std::string machine = copy ? copy->machineId : "file " + path;
  const uint64_t sinceStart = report.header.collectTickMs * kFileTimePerMs;
  const uint64_t bootTime =
      (report.header.collectTime > sinceStart ? report.header.collectTime - sinceStart : 0) / kFileTimePerSecond;
  Boot boot{path, {}, {}};
  if (!report.records.empty()) {
    const BootModel model(report, cache_);
    struct Image {
      std::optional<int64_t> firstStart;
      std::optional<int64_t> cpu;
    };
    std::unordered_map<uint32_t, Image> images;
    for (const BootRecord& r : model.records()) {
      if (r.stored->imagePath.empty()) continue;
      const ImageNames& n = *r.names;
      auto [name, added] = names_.try_emplace(n.key, n.shown);
      if (!added && n.shown > name->second) name->second = n.shown;
      Image& image = images[ImageIndex(n.key)];
      if (r.usableStart)
        image.firstStart = image.firstStart ? std::min(*image.firstStart, *r.startMs()) : *r.startMs();
      if (const auto cpu = r.cpuMs()) image.cpu = SaturatingAdd(image.cpu.value_or(0), *cpu);
    }
    for (const auto& [index, image] : images) {
      boot.images.push_back(index);
      if (image.firstStart) boot.values.push_back({index, kFirstStartAt, *image.firstStart});
      if (image.cpu) boot.values.push_back({index, kCpuTotalAt, *image.cpu});
    }
    // The start-up programs' first starts are their images' above; what the
    // landmarks add is about the boot as a whole.
    const BootLandmarks& landmarks = model.landmarks();
    if (landmarks.lastStart.startMs) boot.values.push_back({kBootImage, kLastStartAt, *landmarks.lastStart.startMs});
    boot.values.push_back({kBootImage, kProcessesAt, static_cast<int64_t>(landmarks.processes)});
    boot.values.push_back({kBootImage, kFailedRecordsAt, static_cast<int64_t>(landmarks.failedRecords)});
  }
  Keep({std::move(machine), bootTime}, std::move(boot));
}

void FleetFigures::Merge(const FleetFigures& other) {
  readable_ += other.readable_;
  unreadable_ += other.unreadable_;
  std::vector<uint32_t> remap;
  for (const std::string& key : other.imageKeys_) remap.push_back(ImageIndex(key));
  for (const auto& [key, boot] : other.boots_) {
    Boot mine = boot;
    for (Value& v : mine.values)
      if (v.image != kBootImage) v.image = remap[v.image];
    for (uint32_t& i : mine.images) i = remap[i];
    Keep(key, std::move(mine));
  }
  for (const auto& [key, shown] : other.names_) {
    auto [name, added] = names_.try_emplace(key, shown);
    if (!added && shown > name->second) name->second = shown;
  }
}

FleetFigures::Machines FleetFigures::ByMachine() const {
  Machines m;
  // By image and measure (image * 8 + measure) first, named at the end.
  std::unordered_map<uint64_t, std::vector<std::pair<uint32_t, int64_t>>> values;
  std::unordered_map<uint32_t, uint64_t> presence;
  std::vector<std::pair<uint64_t, int64_t>> mine;  // (image and measure, value) of one machine
  std::unordered_map<uint32_t, uint64_t> bootsWith;
  for (auto it = boots_.begin(); it != boots_.end();) {
    const std::string& id = it->first.first;
    const auto machine = static_cast<uint32_t>(m.ids.size());
    m.ids.push_back(id);
    mine.clear();
    bootsWith.clear();
    uint64_t withRecords = 0;
    for (; it != boots_.end() && it->first.first == id; ++it) {
      ++m.boots;
      const Boot& boot = it->second;
      if (boot.values.empty()) {
        ++m.failedCollections;
        continue;
      }
      ++withRecords;
      for (const Value& v : boot.values) mine.emplace_back(uint64_t{v.image} * 8 + v.measure, v.value);
      for (uint32_t i : boot.images) ++bootsWith[i];
    }
    if (withRecords == 0) continue;
    ++m.withRecords;
    std::sort(mine.begin(), mine.end());
    std::vector<int64_t> sorted;
    for (const auto& [code, value] : mine) sorted.push_back(value);
    for (size_t i = 0; i < mine.size();) {
      size_t j = i;
      while (j < mine.size() && mine[j].first == mine[i].first) ++j;
      values[mine[i].first].emplace_back(machine, MedianOfBoots(sorted, i, j));
      i = j;
    }
    // A machine runs an image when at least half its boots with records do.
    for (const auto& [image, boots] : bootsWith)
      if (2 * boots >= withRecords) ++presence[image];
  }
  for (auto& [code, v] : values) {
    const auto image = static_cast<uint32_t>(code / 8);
    m.values[{image == kBootImage ? kBootKey : imageKeys_[image], kMeasures[code % 8]}] = std::move(v);
  }
  for (const auto& [image, n] : presence) m.presence[imageKeys_[image]] = n;
  return m;
}

double TestedFigure::Moved() const {
  if (kind == kShiftTest) return static_cast<double>(location.estimate);
  if (kind == kTailTest && aP90 && bP90) return static_cast<double>(*bP90) - static_cast<double>(*aP90);
  return share.shift;
}

size_t Comparison::Listed() const {
  return changes.size() + appeared.size() + vanished.size() + shares.size() +
         (failedCollections && failedCollections->listed ? 1 : 0);
}

bool PairsMachines(uint64_t inBoth, uint64_t aMachines, uint64_t bMachines) {
  return 2 * inBoth > aMachines && 2 * inBoth > bMachines;
}

Comparison CompareFleets(const FleetFigures& a, const FleetFigures& b, const CompareOptions& options) {
  const FleetFigures::Machines ma = a.ByMachine(), mb = b.ByMachine();
  Comparison c;
  for (auto [facts, f, m] : {std::tuple{&c.a, &a, &ma}, std::tuple{&c.b, &b, &mb}})
    *facts = {f->files(), f->reports(), f->duplicates(), m->ids.size(), m->boots, m->failedCollections, m->withRecords};

  // Machines in both groups: B's index of each of A's (or none).
  std::vector<int64_t> inB(ma.ids.size(), -1);
  for (size_t i = 0, j = 0; i < ma.ids.size() && j < mb.ids.size();) {
    if (ma.ids[i] < mb.ids[j]) ++i;
    else if (mb.ids[j] < ma.ids[i]) ++j;
    else inB[i++] = static_cast<int64_t>(j++), ++c.machinesInBoth;
  }
  c.paired = !options.unpaired && PairsMachines(c.machinesInBoth, ma.ids.size(), mb.ids.size());
  const uint64_t minMachines = std::max<uint64_t>(options.minMachines, 1);

  // Every figure both groups have on enough machines: its shift and its tail.
  std::vector<CompareItem> items;
  for (const auto& [item, v] : ma.values)
    if (const auto it = mb.values.find(item); it != mb.values.end() && v.size() >= minMachines && it->second.size() >= minMachines)
      items.push_back(item);
  std::vector<TestedFigure> figures(2 * items.size());
  // The rank tests are the cost; items are independent, so they share the cores.
  OnAllCores(items.size(), [&](size_t i) {
    const CompareItem& item = items[i];
    const auto& va = ma.values.at(item);
    const auto& vb = mb.values.at(item);
    std::vector<int64_t> xa = ValuesOnly(va), xb = ValuesOnly(vb);
    TestedFigure base;
    base.item = item;
    base.name = IsImageMeasure(item.measure) ? NameIn(a, b, item.key) : item.key;
    base.unit = item.measure == kProcesses || item.measure == kFailedRecords ? "" : "ms";
    base.aCount = xa.size();
    base.bCount = xb.size();
    base.aMedian = NearestRank(xa, 0.5);
    base.bMedian = NearestRank(xb, 0.5);
    if (xa.size() >= kP90Needs && xb.size() >= kP90Needs) base.aP90 = NearestRank(xa, 0.9), base.bP90 = NearestRank(xb, 0.9);

    TestedFigure& shift = figures[2 * i];
    shift = base;
    shift.kind = kShiftTest;
    std::vector<int64_t> differences;
    if (c.paired) {
      std::vector<int64_t> bOf(mb.ids.size(), 0);
      std::vector<bool> bHas(mb.ids.size(), false);
      for (const auto& [machine, value] : vb) bOf[machine] = value, bHas[machine] = true;
      for (const auto& [machine, value] : va)
        if (inB[machine] >= 0 && bHas[static_cast<size_t>(inB[machine])])
          differences.push_back(SaturatingSub(bOf[static_cast<size_t>(inB[machine])], value));
    }
    if (c.paired && differences.size() >= minMachines) {
      shift.test = "signed-rank";
      shift.aCount = shift.bCount = differences.size();
      shift.location = SignedRankShift(differences);
    } else {
      shift.test = "rank-sum";
      shift.location = RankSumShift(xa, xb);
    }
    shift.p = shift.location.p;

    TestedFigure& tail = figures[2 * i + 1];
    tail = base;
    tail.kind = kTailTest;
    tail.test = "fisher";
    const TailShift t = TailAbovePooledP90(xa, xb);
    tail.threshold = t.threshold;
    tail.share = t.share;
    tail.p = t.share.p;
  });

  // Every image's share of the machines with records, where one group has
  // it on enough machines: appeared and vanished are shares like any other.
  if (ma.withRecords != 0 && mb.withRecords != 0) {
    std::map<std::string, std::pair<uint64_t, uint64_t>> present;
    for (const auto& [key, n] : ma.presence) present[key].first = n;
    for (const auto& [key, n] : mb.presence) present[key].second = n;
    for (const auto& [key, n] : present) {
      if (std::max(n.first, n.second) < minMachines) continue;
      figures.push_back(ShareFigure({key, kShareMeasure}, NameIn(a, b, key), n.first, ma.withRecords, n.second,
                                    mb.withRecords));
    }
  }
  // The share of boots whose collection failed, a figure of its own.
  if (ma.boots != 0 && mb.boots != 0) {
    figures.push_back(ShareFigure({kBootKey, kFailedCollections}, kFailedCollections, ma.failedCollections, ma.boots,
                                  mb.failedCollections, mb.boots));
  }

  // One Benjamini-Hochberg step over all of them.
  std::vector<double> p;
  for (const TestedFigure& f : figures) p.push_back(f.p);
  const std::vector<double> adjusted = AdjustedP(p);
  const auto minDelta = static_cast<double>(options.minDelta);
  for (size_t i = 0; i < figures.size(); ++i) {
    TestedFigure& f = figures[i];
    f.adjustedP = adjusted[i];
    // --min-delta measures shifts and tails by what moved; a tail without
    // both 90th percentiles has nothing to measure it by.
    bool large = true;
    if (f.kind == kTailTest && !(f.aP90 && f.bP90)) large = options.minDelta == 0;
    else if (f.kind != kShareTest) large = std::abs(f.Moved()) >= minDelta;
    f.listed = f.adjustedP <= options.falseDiscoveryRate && large;
  }
  for (const TestedFigure& f : figures) {
    if (f.item.measure == kFailedCollections) c.failedCollections = f;
    if (!f.listed || f.item.measure == kFailedCollections) continue;
    if (f.kind != kShareTest) c.changes.push_back(f);
    else if (f.share.aHave == 0) c.appeared.push_back(f);
    else if (f.share.bHave == 0) c.vanished.push_back(f);
    else c.shares.push_back(f);
  }
  auto bySize = [](const TestedFigure& x, const TestedFigure& y) {
    const double dx = std::abs(x.Moved()), dy = std::abs(y.Moved());
    if (dx != dy) return dx > dy;
    if (x.item != y.item) return x.item < y.item;
    return x.kind < y.kind;
  };
  for (auto* list : {&c.changes, &c.appeared, &c.vanished, &c.shares}) std::sort(list->begin(), list->end(), bySize);
  c.figures = std::move(figures);
  return c;
}

std::string ControlledText(const CompareOptions& options) {
  return "expected share of false findings among those listed at most " + RateText(options.falseDiscoveryRate) +
         " (one Benjamini-Hochberg step over the p-values of every figure tested)";
}

}  // namespace psp::tool
