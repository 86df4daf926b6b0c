// Generates reports of realistic boots, then measures how fast they decode and
// how fast each fleet command of psp-report runs beside cat reading the same
// files (best of five runs), and how its memory grows with the number of files.
//   bench_psp_report [reports=1000] [records=300]
// PSP_BENCH_KEEP=1 keeps the corpus (its folder is printed), e.g. for a profiler.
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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--measure") {
    const Child c = Spawn(argv + 2);
    std::printf("%f %ld %d\n", c.seconds, c.maxRssKiB, c.exitCode);
    return 0;
  }
  const int reports = argc > 1 ? std::atoi(argv[1]) : 1000;
  const auto records = static_cast<uint32_t>(argc > 2 ? std::atoi(argv[2]) : 300);
  const fs::path dir = fs::temp_directory_path() / ("psp_report_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);

  uint64_t totalBytes = 0;
  for (int i = 0; i < reports; ++i) {
    const auto bytes = psp::test::EncodeReport(psp::test::SyntheticBoot(static_cast<uint64_t>(i) + 1, records));
    char name[32];
    std::snprintf(name, sizeof name, "r%05d.dat", i);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    totalBytes += bytes.size();
  }
  const double mb = static_cast<double>(totalBytes) / 1e6;
  std::printf("corpus: %d reports of %u records, %.1f MB\n", reports, records, mb);

  const std::string quoted = "'" + dir.string() + "'";
  TimeShell("cat " + quoted + "/*.dat >/dev/null");  // warms the page cache
  // Times are the best of a few runs: on a busy machine a single run says
  // more about the neighbours than about the program.
  constexpr int kRuns = 5;
  double cat = 1e9;
  for (int i = 0; i < kRuns; ++i) cat = std::min(cat, TimeShell("cat " + quoted + "/*.dat >/dev/null"));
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

  const std::string program = std::string("'") + PSP_REPORT_PROGRAM + "'";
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
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("%-31s %26s   %26s\n", "", "one core", ("all " + std::to_string(cores) + " cores").c_str());
  std::printf("%-31s %7s %8s %10s   %7s %8s %10s\n", "", "time", "of cat", "peak mem", "time", "of cat", "peak mem");
  for (const char* command : {"summary", "boot", "csv", "json", "csv --table reports", "json --table reports",
                              "compare"}) {
    const bool pair = std::string(command) == "compare";
    std::printf("psp-report %-20s", command);
    for (const char* threads : {"--threads 1 ", ""}) {
      const std::string line = program + " " + threads + command + " " + (pair ? halves : quoted);
      Child c = Measure(line);
      for (int i = 1; i < kRuns; ++i) c.seconds = std::min(c.seconds, Measure(line).seconds);
      std::printf(" %6.3fs %7.0f%% %6ld KiB%s  ", c.seconds, 100 * cat / c.seconds, c.maxRssKiB,
                  c.exitCode == 0 ? "" : " (failed)");
    }
    std::printf("\n");
  }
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

  if (!std::getenv("PSP_BENCH_KEEP")) fs::remove_all(dir); else std::printf("kept %s\n", dir.c_str());
  return 0;
}
