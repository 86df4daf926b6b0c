#include "tests/tools/shaped_fleet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/split_mix.h"

namespace psp::test {
namespace {

using report::Report;
using report::ReportRecord;

// 2027-01-01 07:00:00 UTC as FILETIME.
constexpr uint64_t kFirstBoot = 134432604000000000ull;
constexpr uint64_t kFileTimePerMs = 10000;
constexpr uint64_t kDayMs = 86400000;

// A program of the boot: the gap after the one before it (on a machine of
// speed 1), its CPU time, the share of machines that have it, whether it
// waits for the network first.
struct Program {
  const char* path;
  int32_t gapMs;
  int64_t cpuMs;
  uint32_t percentOfMachines;
  bool network;
};

const Program kPrograms[] = {
    {"C:\\Windows\\System32\\smss.exe", 250, 4, 100, false},
    {"C:\\Windows\\System32\\csrss.exe", 900, 150, 100, false},
    {"C:\\Windows\\System32\\wininit.exe", 300, 25, 100, false},
    {"C:\\Windows\\System32\\services.exe", 500, 700, 100, false},
    {"C:\\Windows\\System32\\lsass.exe", 80, 250, 100, false},
    {"C:\\Windows\\System32\\svchost.exe", 150, 90, 100, false},
    {"C:\\Windows\\System32\\svchost.exe", 150, 60, 100, false},
    {"C:\\Windows\\System32\\svchost.exe", 200, 40, 100, false},
    {"C:\\Windows\\System32\\svchost.exe", 200, 140, 100, false},
    {"C:\\Windows\\System32\\spoolsv.exe", 1800, 35, 100, false},
    {"C:\\Windows\\System32\\winlogon.exe", 600, 20, 100, false},
    {"C:\\Windows\\System32\\userinit.exe", 2500, 8, 100, false},
    {"C:\\Windows\\explorer.exe", 600, 2200, 100, false},
    {"C:\\Windows\\System32\\SearchIndexer.exe", 1500, 700, 90, false},
    {"C:\\Program Files\\Vendor\\updater.exe", 800, 100, 80, true},
    {"C:\\Program Files\\OneDrive\\OneDrive.exe", 1200, 500, 70, true},
    {"C:\\Program Files\\Teams\\Teams.exe", 2500, 2600, 50, true},
    {"C:\\Program Files\\Rare\\rareagent.exe", 900, 300, 5, false},
};

std::string NameOf(const char* path) {
  const std::string p = path;
  return p.substr(p.rfind('\\') + 1);
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

template <typename Map, typename Value>
Value Find(const Map& m, const std::string& key, Value none) {
  const auto it = m.find(key);
  return it == m.end() ? none : it->second;
}

// A draw of its own for each machine and purpose, so that one plan's change
// leaves every other draw where it was.
uint64_t Mixed(uint64_t a, uint64_t b, uint64_t c = 0) {
  SplitMix64 r(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xD1B54A32D192ED03ull ^ c * 0xA24BAED4963EE407ull);
  r.Next();
  return r.Next();
}

struct MachineTraits {
  std::string id;
  double speed;                     // 1 on a typical machine, larger on slower ones
  std::vector<bool> has;            // by program
  uint32_t tailDraw;                // 0..99: which machines a tail shift takes
};

MachineTraits Traits(const ShapedFleetPlan& plan, uint32_t m) {
  SplitMix64 r(Mixed(plan.seed, m, 1));
  MachineTraits t;
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 40; ++i) t.id.push_back(kHex[r.Below(16)]);
  // Log-normal-like: the product of three uniform factors.
  t.speed = 1;
  for (int k = 0; k < 3; ++k) t.speed *= 0.8 + 0.4 * static_cast<double>(r.Below(1000)) / 1000;
  for (const Program& p : kPrograms)
    t.has.push_back(r.Below(100) < Find(plan.percentOfMachines, NameOf(p.path), p.percentOfMachines));
  t.tailDraw = static_cast<uint32_t>(Mixed(plan.seed, m, 2) % 100);
  return t;
}

Report Boot(const ShapedFleetPlan& plan, const MachineTraits& t, uint32_t m, uint32_t boot, SplitMix64& r) {
  Report rep;
  rep.header.formatVersion = 3;
  rep.header.magic = 0x43E9752F;
  const uint64_t bootMs = uint64_t{m} * 7919 * 1000 + uint64_t{boot} * kDayMs + r.Below(3600000);
  if (r.Below(100) < plan.failedPercent) {
    rep.header.collectError = 24;
    rep.header.collectTickMs = 30000 + r.Below(30000);
    rep.header.collectTime = kFirstBoot + (bootMs + rep.header.collectTickMs) * kFileTimePerMs;
    return rep;
  }
  ReportRecord system;
  system.processId = 4;
  system.imagePath = u"System";
  system.cpuTimeMs = 1500 + static_cast<int64_t>(r.Below(1000));
  rep.records.push_back(system);
  // A stall somewhere in one boot of twelve: everything after it waits.
  const size_t stallAt = r.Below(12) == 0 ? r.Below(std::size(kPrograms)) : SIZE_MAX;
  const int32_t stallMs = 1000 + static_cast<int32_t>(r.Below(7000));
  double clock = 0;
  uint32_t pid = 8;
  int32_t latest = 0;
  for (size_t i = 0; i < std::size(kPrograms); ++i) {
    const Program& p = kPrograms[i];
    const double jitter = 0.75 + 0.5 * static_cast<double>(r.Below(1000)) / 1000;
    clock += p.gapMs * t.speed * jitter;
    if (i == stallAt) clock += stallMs;
    double start = clock;
    // The network comes up after some seconds, sooner or later.
    if (p.network) start += -1500 * std::log(1 - static_cast<double>(r.Below(1000)) / 1000.5);
    if (!t.has[i]) continue;
    const std::string name = NameOf(p.path);
    auto planted = static_cast<double>(Find(plan.startShiftMs, name, 0));
    if (const auto tail = plan.tailShiftMs.find(name); tail != plan.tailShiftMs.end() && t.tailDraw < tail->second.percentOfMachines)
      planted += tail->second.ms;
    if (boot >= 1) planted += Find(plan.laterBootShiftMs, name, 0);
    ReportRecord rec;
    rec.processId = pid += 4;
    rec.parentProcessId = 4;
    rec.startTickMs = static_cast<int32_t>(start + planted);
    rec.cpuTimeMs = static_cast<int64_t>(static_cast<double>(p.cpuMs) * t.speed * (0.6 + 0.8 * static_cast<double>(r.Below(1000)) / 1000));
    rec.imagePath = Wide(p.path);
    rec.commandLine = Wide(p.path);
    latest = std::max(latest, rec.startTickMs);
    rep.records.push_back(std::move(rec));
  }
  // One-off tools: names no other machine has.
  for (uint64_t k = r.Below(3); k > 0; --k) {
    ReportRecord rec;
    rec.processId = pid += 4;
    rec.parentProcessId = 4;
    rec.startTickMs = static_cast<int32_t>(clock + 2000 + static_cast<double>(r.Below(10000)));
    rec.cpuTimeMs = static_cast<int64_t>(r.Below(300));
    rec.imagePath = Wide("C:\\Users\\Public\\oneoff" + std::to_string(r.Next() % 1000000) + ".exe");
    latest = std::max(latest, rec.startTickMs);
    rep.records.push_back(std::move(rec));
  }
  std::stable_sort(rep.records.begin(), rep.records.end(),
                   [](const ReportRecord& a, const ReportRecord& b) { return a.startTickMs < b.startTickMs; });
  rep.header.recordCount = static_cast<uint32_t>(rep.records.size());
  rep.header.collectTickMs = static_cast<uint64_t>(latest) + 5000 + r.Below(20000);
  rep.header.collectTime = kFirstBoot + (bootMs + rep.header.collectTickMs) * kFileTimePerMs;
  return rep;
}

std::string CopyName(const std::string& id, uint32_t upload) {
  return "proc_startup_perf_" + id + "_" + std::to_string(upload) + ".dat";
}

}  // namespace

std::vector<FleetReport> MakeShapedFleet(const ShapedFleetPlan& plan) {
  std::vector<FleetReport> fleet;
  for (uint32_t m = 0; m < plan.machines; ++m) {
    const MachineTraits t = Traits(plan, m);
    uint32_t upload = plan.firstBoot * 2;
    for (uint32_t boot = plan.firstBoot; boot < plan.firstBoot + plan.boots; ++boot) {
      SplitMix64 r(Mixed(plan.seed, m, 1000 + boot));
      Report rep = Boot(plan, t, m, boot, r);
      const bool twice = r.Below(100) < plan.duplicatePercent;
      fleet.push_back({CopyName(t.id, upload++), rep});
      if (twice) fleet.push_back({CopyName(t.id, upload++), std::move(rep)});
    }
  }
  for (uint32_t k = 0; k < plan.extraFailed; ++k) {
    ShapedFleetPlan failing = plan;
    failing.failedPercent = 100;
    const uint32_t m = plan.machines + 1000000 + k;
    SplitMix64 r(Mixed(plan.seed, m, 1000));
    fleet.push_back({CopyName(Traits(failing, m).id, 0), Boot(failing, Traits(failing, m), m, 0, r)});
  }
  return fleet;
}

void WriteShapedFleet(const ShapedFleetPlan& plan, const std::string& dir) { WriteReports(MakeShapedFleet(plan), dir); }

}  // namespace psp::test
