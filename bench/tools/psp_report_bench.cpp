// Generates reports of realistic boots, then measures how fast they decode
// (bytes and reports per second, with the time cat takes to read the same
// files beside it) and how much memory psp-report summary needs for them.
//   bench_psp_report [reports=1000] [records=300]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/report_reader.h"
#include "tests/support/report_bytes.h"
#include "tests/tools/fixture_reports.h"
#include "tools/psp_report/report_inputs.h"
#include "tools/psp_report/summary_command.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::vector<uint8_t> Encode(const psp::report::Report& r) {
  psp::test::ReportBytes b;
  b.Header(r.header.recordCount, r.header.collectError, r.header.collectTickMs, r.header.collectTime);
  for (const auto& x : r.records) {
    psp::test::ReportBytes::Block k;
    k.pid = x.processId;
    k.ppid = x.parentProcessId;
    k.stage = x.failureStage;
    k.error = x.lastError;
    k.startTick = x.startTickMs;
    k.cpu = x.cpuTimeMs;
    k.readOps = x.readOperations;
    k.writeOps = x.writeOperations;
    k.readBytes = x.readBytes;
    k.writeBytes = x.writeBytes;
    k.image = x.imagePath;
    k.command = x.commandLine;
    b.Record(k);
  }
  return b.bytes();
}

// Runs a shell command; its wall time and, through the rusage of the child
// that wait4 reaps, its peak resident memory in KiB.
struct Child {
  double seconds = 0;
  long maxRssKiB = 0;
  int exitCode = -1;
};
Child RunShell(const std::string& command) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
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

}  // namespace

int main(int argc, char** argv) {
  const int reports = argc > 1 ? std::atoi(argv[1]) : 1000;
  const auto records = static_cast<uint32_t>(argc > 2 ? std::atoi(argv[2]) : 300);
  const fs::path dir = fs::temp_directory_path() / ("psp_report_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);

  uint64_t totalBytes = 0;
  for (int i = 0; i < reports; ++i) {
    const auto bytes = Encode(psp::test::SyntheticBoot(static_cast<uint64_t>(i) + 1, records));
    char name[32];
    std::snprintf(name, sizeof name, "r%05d.dat", i);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    totalBytes += bytes.size();
  }
  const double mb = static_cast<double>(totalBytes) / 1e6;
  std::printf("corpus: %d reports of %u records, %.1f MB\n", reports, records, mb);

  const std::string quoted = "'" + dir.string() + "'";
  RunShell("cat " + quoted + "/*.dat >/dev/null");  // warms the page cache
  const Child cat = RunShell("cat " + quoted + "/*.dat >/dev/null");
  std::printf("cat:                  %7.3f s  %8.1f MB/s\n", cat.seconds, mb / cat.seconds);

  const auto paths = psp::tool::ExpandInputs({dir.string()});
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
  for (const char* command : {"summary", "json", "csv"}) {
    const Child c = RunShell(program + " " + command + " " + quoted + " >/dev/null");
    std::printf("psp-report %-8s   %7.3f s  %8.1f MB/s  %8.0f reports/s  peak memory %ld KiB%s\n", command,
                c.seconds, mb / c.seconds, reports / c.seconds, c.maxRssKiB,
                c.exitCode == 0 ? "" : "  (failed)");
  }
  // Memory of summary over a tenth of the corpus, to show it does not grow with it.
  std::string some;
  for (int i = 0; i < reports / 10; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/r%05d.dat", i);
    some += " " + quoted + name;
  }
  const Child tenth = RunShell(program + " summary" + some + " >/dev/null");
  std::printf("psp-report summary of %d reports: peak memory %ld KiB\n", reports / 10, tenth.maxRssKiB);

  fs::remove_all(dir);
  return 0;
}
