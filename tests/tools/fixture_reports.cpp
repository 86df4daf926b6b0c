#include "tests/tools/fixture_reports.h"

#include <algorithm>

#include "common/split_mix.h"
#include "format/report_format.h"
#include "tests/support/report_records.h"

namespace psp::test {
namespace {

using report::Report;
using report::ReportRecord;

// The generated boots must stay as they are: their sequence is fixed.
class Random : public SplitMix64 {
 public:
  using SplitMix64::SplitMix64;
  uint64_t Below(uint64_t n) { return n == 0 ? 0 : Next() % n; }
};

// 2026-12-23 06:00:00 UTC as FILETIME.
constexpr uint64_t kCollectTime = 134424792000000000ull;

// A report with its header filled in as the product's writer fills it; the
// record count follows the records when they are in (Counted).
Report Headed(uint64_t collectTickMs, uint64_t collectTime, int32_t collectError = 0) {
  Report rep;
  rep.header.formatVersion = report::kFormatVersion;
  rep.header.magic = report::kMagic;
  rep.header.collectError = collectError;
  rep.header.collectTickMs = collectTickMs;
  rep.header.collectTime = collectTime;
  return rep;
}

Report Counted(Report rep) {
  rep.header.recordCount = static_cast<uint32_t>(rep.records.size());
  return rep;
}

ReportRecord Process(uint32_t pid, uint32_t ppid, int32_t start, int64_t cpu, const std::string& image,
                     const std::string& command) {
  ReportRecord r = Record(pid, ppid, start, cpu, U(image), U(command));
  r.readOperations = static_cast<uint64_t>(cpu) * 3 + 10;
  r.writeOperations = static_cast<uint64_t>(cpu) + 2;
  r.readBytes = static_cast<uint64_t>(cpu) * 40000 + 4096;
  r.writeBytes = static_cast<uint64_t>(cpu) * 1000 + 512;
  return r;
}

const std::string kSys = "C:\\Windows\\System32\\";

Report SmallBoot(bool second) {
  Report rep = Headed(second ? 95000 : 90000, kCollectTime + (second ? 864000000000ull : 0));
  auto& v = rep.records;
  v.push_back(Process(4, 0, 0, 1500, "System", ""));
  v.push_back(Process(300, 4, 400, 5, kSys + "smss.exe", "\\SystemRoot\\System32\\smss.exe"));
  v.push_back(Process(420, 410, 2100, 250, kSys + "csrss.exe", "%SystemRoot%\\system32\\csrss.exe ObjectDirectory=\\Windows"));
  v.push_back(Process(500, 410, second ? 2600 : 2500, 30, kSys + "wininit.exe", "wininit.exe"));
  v.push_back(Process(600, 500, second ? 3900 : 3000, 900, kSys + "services.exe", "C:\\Windows\\system32\\services.exe"));
  v.push_back(Process(800, 600, 4000, second ? 700 : 300, kSys + "svchost.exe", "C:\\Windows\\system32\\svchost.exe -k netsvcs"));
  v.push_back(Process(810, 600, 4100, 40, kSys + "svchost.exe", "C:\\Windows\\system32\\svchost.exe -k LocalService"));
  if (second) {
    v.push_back(Process(1800, 600, 9000, 5000, "C:\\Program Files\\Indexer\\indexer.exe", "indexer.exe /background"));
  } else {
    v.push_back(Process(1200, 600, 8000, 120, "C:\\Program Files\\Updater\\updater.exe", "updater.exe /check"));
  }
  v.push_back(Process(second ? 2400 : 2000, 1900, second ? 16000 : 15000, 2200, "C:\\Windows\\explorer.exe", "C:\\Windows\\Explorer.EXE"));
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.startTickMs < b.startTickMs; });
  return Counted(std::move(rep));
}

Report Stages() {
  Report rep = Headed(3723004, kCollectTime);  // 1 h 2 min 3.004 s
  auto& v = rep.records;
  ReportRecord open;  // could not be opened: only ids, stage and error
  open.processId = 900;
  open.parentProcessId = 600;
  open.failureStage = StageOpenProcess;
  open.lastError = 5;
  v.push_back(open);
  ReportRecord path = open;
  path.processId = 904;
  path.failureStage = StageModulePath;
  path.lastError = 299;
  v.push_back(path);
  ReportRecord negative = Process(910, 4, -250, 12, kSys + "early.exe", "early.exe");
  negative.failureStage = StageNegativeStartTick;
  v.push_back(negative);
  ReportRecord io = Process(920, 600, 5000, 33, kSys + "svchost.exe", "svchost.exe -k io");
  io.failureStage = StageIoCounters;
  io.lastError = 6;
  io.readOperations = io.writeOperations = io.readBytes = io.writeBytes = 0;
  io.serviceStartTime = 50000000;
  io.serviceExtra = 0xABCDEF;
  v.push_back(io);
  ReportRecord times = Process(930, 600, 6000, 0, kSys + "times.exe", "times.exe");
  times.failureStage = StageProcessTimes;
  times.lastError = 5;
  times.readOperations = 7;
  times.readBytes = 3 * 1024 * 1024;
  v.push_back(times);
  // Awkward text: a lone high surrogate, an escape character, a tab and a
  // character outside the basic plane.
  ReportRecord text = Process(940, 600, 7000, 44, "", "");
  text.imagePath = u"C:\\Temp\\caf\u00e9.exe";
  text.commandLine = u"caf\u00e9.exe \xD800 \x1B[31mred\x1B[0m\tx \U0001F600 \"q\",<&>";
  v.push_back(text);
  ReportRecord empty = Process(950, 600, 7100, 1, "", "");
  v.push_back(empty);
  // Process id 960 ended and was reused: each child belongs to the 960 that
  // had started when it started. 995 starts after the child naming it.
  v.push_back(Process(960, 600, 8000, 2, kSys + "first.exe", "first.exe"));
  v.push_back(Process(970, 960, 8100, 3, kSys + "child.exe", "child.exe"));
  v.push_back(Process(985, 995, 8300, 3, kSys + "orphan.exe", "orphan.exe"));
  v.push_back(Process(960, 600, 9000, 2, kSys + "reused.exe", "reused.exe"));
  v.push_back(Process(975, 960, 9100, 3, kSys + "latechild.exe", "latechild.exe"));
  v.push_back(Process(995, 600, 9500, 3, kSys + "later.exe", "later.exe"));
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.startTickMs < b.startTickMs; });
  return Counted(std::move(rep));
}

// Names and command lines that a terminal shows wider or narrower than their
// code points: CJK, Hangul, a decomposed accent, emoji with modifiers, a flag.
Report WideText() {
  Report rep = Headed(20000, kCollectTime);
  auto& v = rep.records;
  v.push_back(Process(4, 0, 0, 100, "System", ""));
  auto add = [&](uint32_t pid, int32_t start, const std::u16string& image, const std::u16string& command) {
    ReportRecord r = Process(pid, 4, start, pid, "", "");
    r.imagePath = u"C:\\Apps\\" + image;
    r.commandLine = command;
    v.push_back(r);
  };
  add(100, 1000, u"\u65E5\u672C\u8A9E\u30C4\u30FC\u30EB.exe",
      u"\u65E5\u672C\u8A9E\u30C4\u30FC\u30EB.exe --\u958B\u304F \u30D5\u30A1\u30A4\u30EB.txt");
  add(104, 1100, u"cafe\u0301.exe", u"cafe\u0301.exe --ma\u0301s");
  add(108, 1200, u"\U0001F600 emoji.exe", u"\"\U0001F600 emoji.exe\" \U0001F44D\U0001F3FD \u2764\uFE0F \U0001F1E9\U0001F1EA");
  add(112, 1300, u"\uD55C\uAD6D\uC5B4.exe", u"\uD55C\uAD6D\uC5B4.exe");
  add(116, 1400, u"\u03A9MEGA.EXE", u"\u03A9MEGA.EXE /stra\u00DFe");
  add(120, 1500, u"plain.exe", u"plain.exe");
  return Counted(std::move(rep));
}

// A protected process whose open failed, between its parent and children.
Report FailedParent() {
  Report rep = Headed(30000, kCollectTime);
  auto& v = rep.records;
  ReportRecord protectedProcess;
  protectedProcess.processId = 500;
  protectedProcess.parentProcessId = 300;
  protectedProcess.failureStage = 1;
  protectedProcess.lastError = 5;
  ReportRecord unnamed;
  unnamed.processId = 700;
  unnamed.parentProcessId = 600;
  unnamed.failureStage = 2;
  unnamed.lastError = 299;
  v.push_back(protectedProcess);
  v.push_back(unnamed);
  v.push_back(Process(4, 0, 0, 900, "System", ""));
  v.push_back(Process(300, 4, 400, 5, kSys + "smss.exe", "\\SystemRoot\\System32\\smss.exe"));
  v.push_back(Process(600, 500, 3000, 700, kSys + "services.exe", "C:\\Windows\\system32\\services.exe"));
  v.push_back(Process(610, 500, 3100, 300, kSys + "lsass.exe", "C:\\Windows\\system32\\lsass.exe"));
  v.push_back(Process(800, 600, 4000, 200, kSys + "svchost.exe", "C:\\Windows\\system32\\svchost.exe -k netsvcs"));
  v.push_back(Process(900, 700, 5000, 20, "C:\\Tools\\helper.exe", "helper.exe /watch"));
  return Counted(std::move(rep));
}

Report Empty() { return Headed(61000, kCollectTime, 24); }

}  // namespace

Report SyntheticBoot(uint64_t seed, uint32_t count) {
  Random rnd(seed);
  Report rep = Headed(0, kCollectTime + rnd.Below(10000) * 10000000ull);  // tick: below
  auto& v = rep.records;
  struct Fixed {
    const char* image;
    const char* command;
    size_t parent;  // index into v
  };
  static const Fixed kCore[] = {
      {"System", "", 0},
      {"smss.exe", "\\SystemRoot\\System32\\smss.exe", 0},
      {"csrss.exe", "%SystemRoot%\\system32\\csrss.exe ObjectDirectory=\\Windows SharedSection=1024,20480,768", 1},
      {"wininit.exe", "wininit.exe", 1},
      {"services.exe", "C:\\Windows\\system32\\services.exe", 3},
      {"lsass.exe", "C:\\Windows\\system32\\lsass.exe", 3},
      {"winlogon.exe", "winlogon.exe", 1},
      {"explorer.exe", "C:\\Windows\\Explorer.EXE", 6},
  };
  static const char* const kServiceGroups[] = {"netsvcs", "LocalService", "NetworkService", "DcomLaunch",
                                               "RPCSS", "LocalSystemNetworkRestricted", "UnistackSvcGroup"};
  static const char* const kPrograms[] = {"updater", "indexer", "tray", "sync", "agent", "helper",
                                          "monitor", "scanner", "launcher", "notifier", "broker", "worker"};
  int32_t clock = 0;
  auto add = [&](size_t parent, const std::string& image, const std::string& command) {
    ReportRecord r;
    r.processId = static_cast<uint32_t>(4 + 4 * v.size() + 4 * rnd.Below(3));
    r.parentProcessId = v.empty() ? 0 : v[parent].processId;
    clock += static_cast<int32_t>(20 + rnd.Below(v.size() < 8 ? 1500 : 250));
    r.startTickMs = v.empty() ? 0 : clock;
    const uint64_t scale = rnd.Below(4) == 0 ? 5000 : 300;
    r.cpuTimeMs = static_cast<int64_t>(rnd.Below(scale));
    r.readOperations = rnd.Below(20000);
    r.writeOperations = rnd.Below(5000);
    r.readBytes = r.readOperations * (512 + rnd.Below(65536));
    r.writeBytes = r.writeOperations * (512 + rnd.Below(8192));
    r.imagePath = U(image);
    r.commandLine = U(command);
    v.push_back(std::move(r));
  };
  for (const Fixed& f : kCore) {
    if (v.size() == count) break;
    const std::string image = std::string(f.image) == "System" ? "System"
                              : std::string(f.image) == "explorer.exe" ? "C:\\Windows\\explorer.exe"
                                                                       : kSys + f.image;
    add(f.parent, image, f.command);
  }
  while (v.size() < count) {
    const uint64_t kind = rnd.Below(10);
    if (kind < 4) {
      const char* group = kServiceGroups[rnd.Below(std::size(kServiceGroups))];
      add(4, kSys + "svchost.exe", "C:\\Windows\\system32\\svchost.exe -k " + std::string(group) + " -p");
    } else {
      const std::string name = kPrograms[rnd.Below(std::size(kPrograms))] + std::to_string(rnd.Below(40));
      // Programs come from services, from the shell or from a program before them.
      const size_t parent = kind < 6 ? 4 : kind < 8 ? 7 : 8 + rnd.Below(v.size() - 8);
      add(std::min(parent, v.size() - 1), "C:\\Program Files\\Vendor " + std::to_string(rnd.Below(9)) + "\\" + name + ".exe",
          "\"C:\\Program Files\\Vendor\\" + name + ".exe\" --start-minimized --profile=" + std::to_string(rnd.Below(1000)));
    }
  }
  rep.header.collectTickMs = static_cast<uint64_t>(clock) + 5000 + rnd.Below(20000);
  return Counted(std::move(rep));
}

std::vector<NamedReport> FixtureReports() {
  return {
      {"boot_a.dat", SmallBoot(false)},
      {"boot_b.dat", SmallBoot(true)},
      {"stages.dat", Stages()},
      {"empty.dat", Empty()},
      {"boot_300.dat", SyntheticBoot(7, 300)},
      {"wide_text.dat", WideText()},
      {"failed_parent.dat", FailedParent()},
  };
}

}  // namespace psp::test
