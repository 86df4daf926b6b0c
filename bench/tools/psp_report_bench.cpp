// Generates reports of realistic boots, then measures how fast they decode and
// how fast each command of psp-report runs beside cat reading the same files
// (best of five runs): the fleet commands over the corpus, the commands of
// one report over one large report; and how memory grows with the number of
// files, and how large the fleet's page gets.
//   bench_psp_report [reports=1000] [records=300] [large report's records=58400]
//                    [fleet page's reports=0: not measured]
// PSP_REPORT=PROGRAM times that psp-report in place of the build's (e.g. a
// copy of an earlier build, for before and after); PSP_BENCH_KEEP=1 keeps the
// corpus (its folder is printed), e.g. for a profiler.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "report/report_reader.h"
#include "tests/tools/fixture_reports.h"
#include "tests/tools/fleet_reports.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/commands/summary_command.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Child {
  double seconds = 0;
  long maxRssKiB = 0;
  int exitCode = -1;
};

// Starts argv with standard output to /dev/null and waits: its wall time and
// its peak resident memory from the rusage wait4 returns.
Child Spawn(char** argv) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Child c;
  c.seconds = Seconds(start);
  c.maxRssKiB = usage.ru_maxrss;
  c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return c;
}

// A child's peak memory counts what it held before its exec, which for a
// child of this process is the whole corpus generator. So a fresh copy of this
// program, small since it has just started, starts the command and reports.
Child Measure(const std::string& commandLine) {
  const std::string shell = "'/proc/" + std::to_string(getpid()) + "/exe' --measure " + commandLine;
  Child c;
  if (FILE* p = popen(shell.c_str(), "r")) {
    if (std::fscanf(p, "%lf %ld %d", &c.seconds, &c.maxRssKiB, &c.exitCode) != 3) c.exitCode = -1;
    pclose(p);
  }
  return c;
}

// Shell command timed as a whole (for cat and its glob).
double TimeShell(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return Seconds(start);
}

// Best of a few runs: on a busy machine a single run says more about the
// neighbours than about the program.
constexpr int kRuns = 5;

double BestCat(const std::string& files) {
  double best = 1e9;
  for (int i = 0; i < kRuns; ++i) best = std::min(best, TimeShell("cat " + files + " >/dev/null"));
  return best;
}

// One line of a command's figures, on one core and on all: its best time,
// cat's time as a share of it, and its peak memory.
void PrintCommand(const std::string& label, const std::string& program, const std::string& arguments,
                  double cat) {
  std::printf("%-42s", label.c_str());
  for (const char* threads : {"--threads 1 ", ""}) {
    const std::string line = program + " " + threads + arguments;
    Child c = Measure(line);
    for (int i = 1; i < kRuns; ++i) c.seconds = std::min(c.seconds, Measure(line).seconds);
    std::printf(" %6.3fs %7.0f%% %7ld KiB%s  ", c.seconds, 100 * cat / c.seconds, c.maxRssKiB,
                c.exitCode == 0 ? "" : " (failed)");
  }
  std::printf("\n");
}

void PrintColumns(unsigned cores) {
  std::printf("%-42s %27s   %27s\n", "", "one core", ("all " + std::to_string(cores) + " cores").c_str());
  std::printf("%-42s %7s %8s %11s   %7s %8s %11s\n", "", "time", "of cat", "peak mem", "time", "of cat",
              "peak mem");
}

// The CPUs this process may run on, as psp-report counts its default threads.
unsigned AllowedCpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

void WriteReport(const psp::report::Report& report, const fs::path& file) {
  const auto bytes = psp::test::EncodeReport(report);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint64_t BytesUnder(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return fs::exists(p, ec) ? fs::file_size(p, ec) : 0;
  uint64_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(p, ec))
    if (e.is_regular_file(ec)) total += e.file_size(ec);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--measure") {
    const Child c = Spawn(argv + 2);
    std::printf("%f %ld %d\n", c.seconds, c.maxRssKiB, c.exitCode);
    return 0;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is there
  const int reports = argc > 1 ? std::atoi(argv[1]) : 1000;
  const auto records = static_cast<uint32_t>(argc > 2 ? std::atoi(argv[2]) : 300);
  const auto largeRecords = static_cast<uint32_t>(argc > 3 ? std::atoi(argv[3]) : 58400);
  const int fleetPageReports = argc > 4 ? std::atoi(argv[4]) : 0;
  const fs::path dir = fs::temp_directory_path() / ("psp_report_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);

  uint64_t totalBytes = 0;
  for (int i = 0; i < reports; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "r%05d.dat", i);
    WriteReport(psp::test::SyntheticBoot(static_cast<uint64_t>(i) + 1, records), dir / name);
    totalBytes += fs::file_size(dir / name);
  }
  const double mb = static_cast<double>(totalBytes) / 1e6;
  std::printf("corpus: %d reports of %u records, %.1f MB\n", reports, records, mb);

  const std::string quoted = "'" + dir.string() + "'";
  TimeShell("cat " + quoted + "/*.dat >/dev/null");  // warms the page cache
  const double cat = BestCat(quoted + "/*.dat");
  std::printf("cat:                  %7.3f s  %8.1f MB/s\n", cat, mb / cat);

  const auto paths = psp::tool::ExpandInputs({dir.string()}, std::cerr);
  size_t decoded = 0;
  auto start = Clock::now();
  std::ofstream devnull("/dev/null");
  psp::tool::ForEachReport(paths, devnull, [&](const std::string&, const psp::report::Report& r) {
    decoded += r.records.size();
  });
  double s = Seconds(start);
  std::printf("read and decode:      %7.3f s  %8.1f MB/s  %8.0f reports/s  (%zu records)\n", s, mb / s,
              reports / s, decoded);

  psp::tool::Summary summary;
  start = Clock::now();
  psp::tool::ForEachReport(paths, devnull,
                           [&](const std::string&, const psp::report::Report& r) { summary.Add(r); });
  s = Seconds(start);
  std::printf("summary, in process:  %7.3f s  %8.1f MB/s  %8.0f reports/s\n", s, mb / s, reports / s);

  const char* chosenProgram = std::getenv("PSP_REPORT");
  const std::string program = std::string("'") + (chosenProgram ? chosenProgram : PSP_REPORT_PROGRAM) + "'";
  // compare takes a group from a list file: the first and the second half.
  auto writeList = [&](const std::string& name, int from, int to, int times) {
    std::ofstream list(dir / name);
    for (int k = 0; k < times; ++k)
      for (int i = from; i < to; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "r%05d.dat", i);
        list << (dir / file).string() << '\n';
      }
    return "'" + (dir / name).string() + "'";
  };
  const std::string halves = writeList("first.txt", 0, reports / 2, 1) + " " +
                             writeList("second.txt", reports / 2, reports, 1);

  // Each command beside cat, as a share of cat's throughput on the same
  // files: on one core (--threads 1) and on all of them.
  const unsigned cores = AllowedCpus();
  const fs::path out = fs::temp_directory_path() / ("psp_report_bench_out_" + std::to_string(getpid()));
  fs::create_directories(out);
  const std::string fleetPage = "'" + (out / "fleet.html").string() + "'";
  PrintColumns(cores);
  for (const char* command : {"summary", "boot", "csv", "json", "csv --table reports", "json --table reports",
                              "compare", "html", "html -o fleet.html"}) {
    const std::string name = command;
    const bool pair = name == "compare";
    const bool toFile = name == "html -o fleet.html";
    const std::string arguments = toFile ? "html -o " + fleetPage + " " + quoted
                                         : name + " " + (pair ? halves : quoted);
    PrintCommand("psp-report " + name, program, arguments, cat);
  }
  std::printf("html -o fleet.html writes %.1f MB (its page %.1f MB)\n\n",
              static_cast<double>(BytesUnder(out)) / 1e6, static_cast<double>(BytesUnder(out / "fleet.html")) / 1e6);
  fs::remove_all(out);
  fs::create_directories(out);

  // The commands of one report, over one large report (and, for diff, two).
  const fs::path large = out / "large.dat";
  const fs::path large2 = out / "large2.dat";
  WriteReport(psp::test::SyntheticBoot(7, largeRecords), large);
  WriteReport(psp::test::SyntheticBoot(8, largeRecords), large2);
  const double largeMb = static_cast<double>(fs::file_size(large)) / 1e6;
  const std::string one = "'" + large.string() + "'";
  const std::string two = one + " '" + large2.string() + "'";
  TimeShell("cat " + two + " >/dev/null");
  const double catOne = BestCat(one);
  const double catTwo = BestCat(two);
  std::printf("one report of %u records, %.1f MB; cat: %.3f s (two of them: %.3f s)\n", largeRecords, largeMb,
              catOne, catTwo);
  PrintColumns(cores);
  const std::string svg = "'" + (out / "boot.svg").string() + "'";
  const std::string page = "'" + (out / "report.html").string() + "'";
  for (const auto& [name, arguments] : std::vector<std::pair<std::string, std::string>>{
           {"show", "show --width 0 " + one}, {"show --json", "show --json " + one}, {"boot", "boot " + one},
           {"chain", "chain " + one}, {"tree", "tree --width 0 " + one}, {"tree --json", "tree --json " + one},
           {"diff", "diff " + two}, {"plot", "plot -o " + svg + " " + one}, {"html", "html -o " + page + " " + one},
           {"csv", "csv " + one}, {"json", "json " + one}}) {
    PrintCommand("psp-report " + name + " (one report)", program, arguments, name == "diff" ? catTwo : catOne);
  }
  std::printf("\n");
  fs::remove_all(out);

  // Memory over a tenth of the corpus, over it three times and twelve times:
  // summary and the exports hold one report at a time (summary's bins fill up
  // to their bound, then stay), compare one figure per image and report.
  const std::string tenth = writeList("tenth.txt", 0, reports / 10, 1);
  const std::string thrice = writeList("thrice.txt", 0, reports, 3);
  const std::string twelve = writeList("twelve.txt", 0, reports, 12);
  for (const char* command : {"summary", "json", "compare"}) {
    const bool pair = std::string(command) == "compare";
    std::printf("psp-report %-8s peak memory", command);
    for (const auto& [list, files] : {std::pair{tenth, reports / 10}, std::pair{thrice, 3 * reports},
                                      std::pair{twelve, 12 * reports}}) {
      if (pair && files > 3 * reports) continue;
      const Child c = Measure(program + " " + command + " " + (pair ? list + " " + list : "$(cat " + list + ")"));
      std::printf("  %ld KiB over %d files", c.maxRssKiB, files);
    }
    std::printf("\n");
  }
  const Child help = Measure(program + " --help");
  std::printf("psp-report --help, for scale: peak memory %ld KiB\n", help.maxRssKiB);

  // The fleet's page over many reports: the corpus's files again under more
  // names (hard links, so no more disk), written to a file with what it
  // writes beside it, and to standard output.
  if (fleetPageReports > 0) {
    const fs::path many = fs::temp_directory_path() / ("psp_report_bench_many_" + std::to_string(getpid()));
    fs::create_directories(many / "reports");
    for (int i = 0; i < fleetPageReports; ++i) {
      char from[32], to[32];
      std::snprintf(from, sizeof from, "r%05d.dat", i % reports);
      std::snprintf(to, sizeof to, "m%06d.dat", i);
      fs::create_hard_link(dir / from, many / "reports" / to);
    }
    const std::string manyDir = "'" + (many / "reports").string() + "'";
    const std::string manyPage = "'" + (many / "fleet.html").string() + "'";
    const Child toFile = Measure(program + " html -o " + manyPage + " " + manyDir);
    const uint64_t written = BytesUnder(many) - BytesUnder(many / "reports");
    const uint64_t pageBytes = BytesUnder(many / "fleet.html");
    const Child toStdout = Measure(program + " html " + manyDir);
    std::printf("html of %d reports: -o fleet.html %.2f s, peak %ld KiB, writes %.1f MB (its page %.1f MB)%s; "
                "to standard output %.2f s, peak %ld KiB%s\n",
                fleetPageReports, toFile.seconds, toFile.maxRssKiB, static_cast<double>(written) / 1e6,
                static_cast<double>(pageBytes) / 1e6, toFile.exitCode == 0 ? "" : " (failed)", toStdout.seconds,
                toStdout.maxRssKiB, toStdout.exitCode == 0 ? "" : " (failed)");
    fs::remove_all(many);
  }

  if (!std::getenv("PSP_BENCH_KEEP")) fs::remove_all(dir); else std::printf("kept %s\n", dir.c_str());
  return 0;
}
