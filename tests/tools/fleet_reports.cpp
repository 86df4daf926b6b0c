#include "tests/tools/fleet_reports.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/split_mix.h"
#include "tests/support/report_bytes.h"

namespace psp::test {
namespace {

using report::Report;
using report::ReportRecord;

// 2026-12-23 06:00:00 UTC as FILETIME.
constexpr uint64_t kFirstCollectTime = 134424792000000000ull;
constexpr uint64_t kFileTimePerMs = 10000;

std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t c = b;
    size_t n = 1;
    if (b >= 0xF0) c = b & 0x07, n = 4;
    else if (b >= 0xE0) c = b & 0x0F, n = 3;
    else if (b >= 0xC0) c = b & 0x1F, n = 2;
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += n;
  }
  return out;
}

// An image of the fleet's boots: where it usually starts, how far that
// varies from machine to machine, its usual CPU time, how many machines run
// it and how many instances each.
struct Image {
  const char* folder;
  const char* name;
  int32_t startMs;
  int32_t spreadMs;
  int64_t cpuMs;
  uint32_t percentOfMachines;
  uint32_t instances;
  const char* arguments;
};

const char kSys[] = "C:\\Windows\\System32\\";
const Image kImages[] = {
    {kSys, "smss.exe", 300, 60, 5, 100, 1, ""},
    {kSys, "csrss.exe", 1500, 150, 200, 100, 2, "ObjectDirectory=\\Windows SharedSection=1024,20480,768"},
    {kSys, "wininit.exe", 1900, 150, 30, 100, 1, ""},
    {kSys, "winlogon.exe", 2100, 150, 20, 100, 1, ""},
    {kSys, "services.exe", 2800, 200, 900, 100, 1, ""},
    {kSys, "lsass.exe", 2900, 200, 300, 100, 1, ""},
    {kSys, "svchost.exe", 3000, 200, 120, 100, 12, "-k netsvcs -p"},
    {kSys, "spoolsv.exe", 6000, 400, 40, 100, 1, ""},
    {kSys, "userinit.exe", 9000, 500, 10, 100, 1, ""},
    {"C:\\Windows\\", "explorer.exe", 9600, 500, 2500, 100, 1, ""},
    {kSys, "SearchIndexer.exe", 12000, 1000, 800, 90, 1, "/Embedding"},
    {"C:\\Program Files\\Vendor\\", "updater.exe", 11000, 800, 120, 80, 1, "/check"},
    {"C:\\Program Files\\OneDrive\\", "OneDrive.exe", 15000, 1500, 600, 70, 1, "/background"},
    {"C:\\Program Files\\Teams\\", "Teams.exe", 20000, 2000, 3000, 50, 1, "--system-initiated"},
    {"C:\\Program Files\\Caf\xC3\xA9\\", "Caf\xC3\xA9.exe", 18000, 1000, 100, 40, 1, ""},
    {"C:\\Program Files\\Stra\xC3\x9F" "e\\", "Stra\xC3\x9F" "e.exe", 19000, 1000, 90, 30, 1, "--quiet"},
};

// The same image as some machines report it: another letter case.
std::string OtherCase(const std::string& name) {
  if (name == "smss.exe") return "SMSS.EXE";
  if (name == "Caf\xC3\xA9.exe") return "CAF\xC3\x89.EXE";
  if (name == "Stra\xC3\x9F" "e.exe") return "STRASSE.EXE";
  return name;
}

}  // namespace

std::string MachineId(SplitMix64& rnd) {
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) id.push_back(kHex[rnd.Below(16)]);
  // The fixed middle, then whether an adapter address went into the digest.
  return id + "0002" "00" "1" + (rnd.Below(8) == 0 ? "0" : "1");
}

namespace {

int32_t Around(SplitMix64& rnd, int32_t middle, int32_t spread) {
  // The sum of two uniform draws: most machines near the middle.
  const auto width = static_cast<uint64_t>(spread) + 1;
  return middle - spread + static_cast<int32_t>(rnd.Below(width) + rnd.Below(width));
}

template <typename Map, typename Value>
Value ShiftOf(const Map& shifts, const std::string& name, Value none) {
  const auto it = shifts.find(name);
  return it == shifts.end() ? none : it->second;
}

// (image path, command line) pairs that a CSV or JSON writer and reader must
// carry unchanged.
std::vector<std::pair<std::u16string, std::u16string>> HostileTexts() {
  using namespace std::string_literals;
  return {
      {u"C:\\Tools\\say \"hi\", then go.exe", u"\"C:\\Tools\\say \"\"hi\"\", then go.exe\" a,b \"\"\"\""},
      {u"C:\\Tools\\line\r\nbreak.exe", u"first\nsecond\rthird\r\n"},
      {u"C:\\Tools\\tab\tnew\x01\x1f\x7f\x85.exe", u"tab\\u0009new is not a tab\t\\"},
      {u"C:\\Tools\\\u200bzero\u202eright\ufeff.exe", u"\ufeff\u2028\u2029\u00a0"},
      {u"C:\\Tools\\=HYPERLINK(\"x\").exe", u"=1+2"},
      {u"C:\\Tools\\+plus.exe", u"+cmd"},
      {u"C:\\Tools\\-minus.exe", u"-x,@SUM(A1)"},
      {u"C:\\Tools\\@at.exe", u"@SUM(A1)"},
      {u"C:\\Tools\\half\xd800.exe", u"low \xdc00 alone"},
      {u"C:\\Tools\\\U0001F600 face.exe", u"\""},
      {u"C:\\Tools\\nul\0inside.exe"s, u"a\0b"s},
      {u"C:\\Tools\\empty line.exe", u""},
      {u"C:\\Tools\\null.exe", u"NULL"},
      {u"C:\\Tools\\'quoted'.exe", u"''"},
  };
}

}  // namespace

FleetReport MachineBoot(const FleetPlan& plan, uint32_t m, SplitMix64& rnd) {
  FleetReport out;
  const bool awkward = plan.awkward;
  const std::string id = MachineId(rnd);
  char name[96];
  if (awkward && m % 10 == 7)
    std::snprintf(name, sizeof name, "gathered_%04u.dat", m);
  else
    std::snprintf(name, sizeof name, "proc_startup_perf_%s_%u.dat", id.c_str(), m % 2);
  out.fileName = name;

  Report& rep = out.report;
  rep.header.formatVersion = 3;
  rep.header.magic = 0x43E9752F;
  rep.header.collectTime = kFirstCollectTime + (uint64_t{m} * 3600 + rnd.Below(3600)) * 1000 * kFileTimePerMs;
  if (awkward && m % 37 == 5) {
    // The enumeration failed: nothing but the error.
    rep.header.collectError = 24;
    rep.header.collectTickMs = 40000 + rnd.Below(20000);
    return out;
  }
  const bool fromService = m % 2 == 1;
  auto& v = rep.records;
  uint32_t pid = 4;
  auto add = [&](const std::string& folder, const std::string& image, int32_t start, int64_t cpu,
                 const std::string& arguments) {
    ReportRecord r;
    r.processId = pid += 4;
    r.parentProcessId = 4;
    r.startTickMs = start;
    r.cpuTimeMs = cpu;
    r.readOperations = static_cast<uint64_t>(cpu) * 3 + rnd.Below(100);
    r.writeOperations = static_cast<uint64_t>(cpu) + rnd.Below(50);
    r.readBytes = r.readOperations * 4096;
    r.writeBytes = r.writeOperations * 512;
    r.imagePath = FromUtf8(folder + image);
    if (fromService) {
      // The service path forms "path args", one space even without arguments.
      r.serviceStartTime = static_cast<uint64_t>(static_cast<uint32_t>(start)) * kFileTimePerMs;
      r.commandLine = FromUtf8(folder + image + " " + arguments);
    } else {
      r.commandLine = FromUtf8(arguments[0] ? folder + image + " " + arguments : folder + image);
    }
    v.push_back(std::move(r));
    return &v.back();
  };
  ReportRecord system;
  system.processId = 4;
  system.imagePath = u"System";
  system.cpuTimeMs = 2000 + static_cast<int64_t>(rnd.Below(1000));
  v.push_back(system);

  int32_t latest = 0;
  for (const Image& image : kImages) {
    if (rnd.Below(100) >= ShiftOf(plan.percentOfMachines, image.name, image.percentOfMachines)) continue;
    std::string shown = image.name;
    if (awkward && m % 5 == 0) shown = OtherCase(shown);
    int32_t startShift = ShiftOf(plan.startShiftMs, image.name, 0);
    // Which machines get a tail shift depends on the machine's number alone.
    if (const auto tail = plan.tailShiftMs.find(image.name);
        tail != plan.tailShiftMs.end() && (uint64_t{m} * 2654435761u) % 100 < tail->second.percentOfMachines)
      startShift += tail->second.ms;
    const int64_t cpuShift = ShiftOf(plan.cpuShiftMs, image.name, int64_t{0});
    for (uint32_t k = 0; k < image.instances; ++k) {
      const int32_t start = Around(rnd, image.startMs + static_cast<int32_t>(k) * 400, image.spreadMs) + startShift;
      const int64_t cpu = image.cpuMs / 2 + static_cast<int64_t>(rnd.Below(static_cast<uint64_t>(image.cpuMs))) + cpuShift;
      ReportRecord* r = add(image.folder, shown, start, cpu, image.arguments);
      latest = std::max(latest, start);
      // Now and then a service process whose times could not be read.
      if (awkward && fromService && m % 6 == 1 && k == 3) {
        r->failureStage = 21;
        r->lastError = 5;
        r->cpuTimeMs = 0;
      }
    }
  }
  if (!plan.addedImages.empty()) {
    // Their draws come from a sequence of their own, swapped in meanwhile.
    SplitMix64 own(plan.seed ^ (uint64_t{m} << 32));
    std::swap(rnd, own);
    for (const auto& [image, cpuMs] : plan.addedImages) {
      // On a share of the machines when one is given, chosen by the machine's number alone.
      if ((uint64_t{m} * 40503u) % 100 >= ShiftOf(plan.percentOfMachines, image, 100u)) continue;
      const int32_t start = Around(rnd, 7000, 500);
      add("C:\\Program Files\\Agent\\", image, start,
          cpuMs / 2 + static_cast<int64_t>(rnd.Below(static_cast<uint64_t>(cpuMs) + 1)), "");
      latest = std::max(latest, start);
    }
    std::swap(rnd, own);
  }
  if (awkward) {
    // A one-off program on most machines: the names nobody else has.
    for (uint64_t k = rnd.Below(3); k > 0; --k)
      add("C:\\Users\\Public\\", "tool" + std::to_string(rnd.Below(100000)) + ".exe",
          Around(rnd, 25000, 5000), static_cast<int64_t>(rnd.Below(200)), "");
    if (!fromService && m % 4 == 2) {
      ReportRecord unopened;
      unopened.processId = pid += 4;
      unopened.parentProcessId = 4;
      unopened.failureStage = 1;
      unopened.lastError = 5;
      v.push_back(unopened);
      unopened.processId = pid += 4;
      unopened.failureStage = 2;
      unopened.lastError = 299;
      v.push_back(unopened);
    }
    if (!fromService && m % 9 == 3) add(kSys, "early.exe", -250, 12, "")->failureStage = 3;
    // The service's start time past 2^31 ms reads as a negative tick.
    if (fromService && m % 11 == 4) add(kSys, "late.exe", static_cast<int32_t>(0x80000000u + 5000), 3, "");
  }
  if (plan.hostileTexts) {
    for (const auto& [path, commandLine] : HostileTexts()) {
      ReportRecord r;
      r.processId = pid += 4;
      r.parentProcessId = 4;
      r.startTickMs = Around(rnd, 20000, 5000);
      r.cpuTimeMs = static_cast<int64_t>(rnd.Below(100));
      r.imagePath = path;
      r.commandLine = commandLine;
      v.push_back(std::move(r));
    }
    // A process that could not be opened: no texts at all.
    ReportRecord unopened;
    unopened.processId = pid += 4;
    unopened.failureStage = 1;
    unopened.lastError = 5;
    v.push_back(unopened);
  }
  std::stable_sort(v.begin(), v.end(), [](const ReportRecord& a, const ReportRecord& b) {
    return a.startTickMs < b.startTickMs;
  });
  rep.header.recordCount = static_cast<uint32_t>(v.size());
  rep.header.collectTickMs = static_cast<uint64_t>(latest) + 5000 + rnd.Below(20000);
  return out;
}

std::vector<FleetReport> MakeFleet(const FleetPlan& plan) {
  SplitMix64 rnd(plan.seed);
  std::vector<FleetReport> fleet;
  for (uint32_t m = 0; m < plan.machines; ++m) fleet.push_back(MachineBoot(plan, m, rnd));
  return fleet;
}

std::vector<uint8_t> EncodeReport(const report::Report& r) {
  ReportBytes b;
  b.Header(r.header.recordCount, r.header.collectError, r.header.collectTickMs, r.header.collectTime);
  for (const auto& x : r.records) b.Record(x);
  return b.bytes();
}

void WriteReportFile(const FleetReport& f, const std::string& dir) {
  const auto bytes = EncodeReport(f.report);
  std::ofstream((std::filesystem::path(dir) / f.fileName).string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFleet(const FleetPlan& plan, const std::string& dir) { WriteReports(MakeFleet(plan), dir); }

void WriteReports(const std::vector<FleetReport>& reports, const std::string& dir) {
  std::filesystem::create_directories(dir);
  for (const FleetReport& f : reports) WriteReportFile(f, dir);
}

}  // namespace psp::test
