// Writes the reports the browser tests and the README's pictures are made
// from:  write_browser_reports <folder>
//   <folder>/hostile.dat     a boot whose image names and command lines try to
//                            break out of the page (markup, quotes, U+2028...)
//   <folder>/fleet/*.dat     a generated fleet of 24 machines, hostile.dat
//                            among them
//   <folder>/large.dat       a boot of 1200 processes
//   <folder>/one.dat         a boot of one process
//   <folder>/wide.dat        wide names, counters just below a unit
//   <folder>/compare_a, compare_b  two fleets of 40 machines, B's explorer
//                            800 ms later and with an agent A has not, and
//                            an image named with markup
//   <folder>/history         40 days of about 40 reports, explorer 1500 ms
//                            later from the 21st day (2027-01-12) on and an
//                            agent named with markup on a third of the machines
// and hostile.dat once more in the fleet under a file name made of markup; in
// the fleet, in compare_b and in the history two files that are no reports,
// one of them cut short, one named with markup.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/fixture_reports.h"
#include "tests/tools/fleet_history.h"
#include "tests/tools/fleet_reports.h"

namespace {

using psp::report::Report;

// Each sets window.pwned if it ever runs.
const char16_t* const kHostileImages[] = {
    u"C:\\Temp\\<img src=x onerror=\"window.pwned='image'\">.exe",
    u"C:\\Temp\\<script>window.pwned='script'.exe",
    u"C:\\Temp\\\"><svg onload=window.pwned='svg'>.exe",
    u"C:\\Temp\\${window.pwned='template'}.exe",
    u"C:\\Temp\\&lt;b&gt;entity&amp;.exe",
    u"C:\\Temp\\line\u2028break\u2029.exe",
};
const char16_t* const kHostileCommands[] = {
    u"x.exe </script><script>window.pwned='data block'</script>",
    u"x.exe <!-- <script> --> \"'; window.pwned='quote'; '",
    u"x.exe \"><img src=x onerror=\"window.pwned='command'\">",
    u"x.exe javascript:window.pwned='href' \\\" \\u003c",
    u"x.exe \u2028window.pwned='U+2028'\u2029 \U0001F600 caf\u00e9",
    u"x.exe <iframe srcdoc=\"<script>parent.pwned='iframe'</script>\"></iframe>",
};

const char* const kHostileFileName = "\"><img src=x onerror=\"window.pwned='file name'\">.dat";
const char* const kHostileAddedImage = "<img src=x onerror=\"window.pwned='appeared'\">.exe";
const char* const kHostileUnreadableName = "<script>window.pwned='unreadable'<script>.dat";

Report Hostile() {
  Report report = psp::test::SyntheticBoot(11, 80);
  auto& v = report.records;
  for (size_t k = 0; k < std::size(kHostileImages); ++k) {
    v[20 + 3 * k].imagePath = kHostileImages[k];
    v[21 + 3 * k].commandLine = kHostileCommands[k];
  }
  // Measures not taken: a process that could not be opened (no start, no
  // CPU, no counters, no texts) and one whose times could not be read.
  v[50] = {};
  v[50].processId = 9000;
  v[50].parentProcessId = 4;
  v[50].failureStage = 1;
  v[50].lastError = 5;
  v[51].failureStage = 21;
  v[51].lastError = 5;
  v[51].cpuTimeMs = 0;
  // One name of 254 characters: its column stays narrow.
  v[60].imagePath = u"C:\\Temp\\" + std::u16string(246, u'w') + u".exe";
  return report;
}

// Names wider on screen than they are long, and counters just below a unit
// (1048575 bytes is "1.0 MiB", 10239 is "10 KiB"), for the texts the page
// and the terminal share.
Report WideNames() {
  Report report = psp::test::SyntheticBoot(13, 30);
  auto& v = report.records;
  v[8].imagePath = u"C:\\Tools\\\u65e5\u672c\u8a9e\u30c4\u30fc\u30eb.exe";
  v[9].imagePath = u"C:\\Tools\\\u65e5\u672c\u8a9e\u30c4\u30fc\u30eb\u30c4\u30fc\u30eb\u30c4\u30fc\u30eb\u30c4\u30fc\u30eb\u30c4\u30fc\u30eb\u30c4\u30fc\u30eb.exe";
  for (auto& r : v) {
    if (r.failureStage != 0) continue;
    r.readBytes = 1048575;
    r.writeBytes = 10239;
  }
  return report;
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out.flush()) return true;
  std::fprintf(stderr, "%s: cannot write\n", path.string().c_str());
  return false;
}

bool Write(const std::filesystem::path& path, const Report& report) {
  return WriteBytes(path, psp::test::EncodeReport(report));
}

// A report cut short, and a text file that took a report's name.
bool WriteUnreadable(const std::filesystem::path& folder, const Report& report) {
  std::vector<uint8_t> cut = psp::test::EncodeReport(report);
  cut.resize(cut.size() / 2);
  const std::string text = "not a report\n";
  return WriteBytes(folder / "cut_short.dat", cut) &&
         WriteBytes(folder / kHostileUnreadableName, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_browser_reports <folder>\n");
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder / "fleet");
  // A record that failed to open sorts first, as the collectors leave it.
  Report hostile = Hostile();
  std::stable_sort(hostile.records.begin(), hostile.records.end(),
                   [](const auto& a, const auto& b) { return a.startTickMs < b.startTickMs; });
  psp::test::FleetPlan fleet;
  fleet.seed = 3;
  fleet.machines = 24;
  psp::test::WriteFleet(fleet, (folder / "fleet").string());
  const bool ok = Write(folder / "hostile.dat", hostile) && Write(folder / "fleet" / "hostile.dat", hostile) &&
                  Write(folder / "fleet" / kHostileFileName, hostile) &&
                  Write(folder / "large.dat", psp::test::SyntheticBoot(5, 1200)) &&
                  Write(folder / "one.dat", psp::test::SyntheticBoot(5, 1)) &&
                  Write(folder / "wide.dat", WideNames()) && WriteUnreadable(folder / "fleet", hostile);
  psp::test::FleetPlan a;
  a.seed = 21;
  a.machines = 40;
  psp::test::FleetPlan b = a;
  b.seed = 22;
  b.startShiftMs["explorer.exe"] = 800;
  b.addedImages["agent.exe"] = 2500;
  // An image that appears, named with markup.
  b.addedImages[kHostileAddedImage] = 40;
  psp::test::WriteFleet(a, (folder / "compare_a").string());
  psp::test::WriteFleet(b, (folder / "compare_b").string());
  const bool groups = Write(folder / "compare_b" / "hostile.dat", hostile) && WriteUnreadable(folder / "compare_b", hostile);
  psp::test::HistoryPlan history;
  history.fleet.seed = 23;
  history.fleet.machines = 120;
  history.days = 40;
  history.reportsPerDay = 40;
  history.changeDay = 20;
  history.fleet.startShiftMs["explorer.exe"] = 1500;
  history.fleet.addedImages[kHostileAddedImage] = 300;
  history.fleet.percentOfMachines[kHostileAddedImage] = 33;
  psp::test::WriteHistory(history, (folder / "history").string());
  return ok && groups && WriteUnreadable(folder / "history", hostile) ? 0 : 1;
}
