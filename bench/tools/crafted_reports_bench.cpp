// psp-report on reports made to be slow: one image launched many times by one
// parent with distinct command lines (what tells each row from the others is
// searched for), and a large report of long texts; beside an ordinary boot of
// 5000 records. Prints, for plot and html, the wall time and the peak memory
// of the real program.
//   bench_crafted_reports [records=1000]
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
#include "tests/support/temp_dir.h"
#include "tests/tools/fixture_reports.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  double seconds = 0;
  long maxRssKiB = 0;
  int status = -1;
};

// Runs psp-report with args, its output to /dev/null; time and peak memory of the child.
Run RunTool(const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(PSP_REPORT_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Run run;
  rusage usage{};
  int status = 0;
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.maxRssKiB = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void Write(const fs::path& path, const std::vector<psp::report::ReportRecord>& records) {
  psp::test::ReportBytes bytes;
  bytes.Header(static_cast<uint32_t>(records.size()), 0, 600000, 134424792000000000ull);
  for (const auto& r : records) bytes.Record(r);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.bytes().data()), static_cast<std::streamsize>(bytes.bytes().size()));
}

psp::report::ReportRecord Child(uint32_t k, const std::string& image, const std::string& command) {
  psp::report::ReportRecord r;
  // Each under a parent of its own (not in the report), so none are
  // collapsed into one row: each row must be told from all the others.
  r.processId = 1000 + 4 * k;
  r.parentProcessId = 900000 + 4 * k;
  r.startTickMs = static_cast<int32_t>(1000 + k);
  r.cpuTimeMs = 10;
  r.imagePath = U("C:\\Program Files\\Vendor\\" + image);
  r.commandLine = U(command);
  return r;
}

psp::report::ReportRecord Root() {
  psp::report::ReportRecord r;
  r.processId = 4;
  r.imagePath = U("System");
  return r;
}

// count processes of one image whose command lines share most words and
// differ in a few: every row must be told from all the others.
std::vector<psp::report::ReportRecord> SharedWords(uint32_t count) {
  std::vector<psp::report::ReportRecord> records{Root()};
  for (uint32_t k = 0; k < count; ++k) {
    std::string command = "\"C:\\Program Files\\Vendor\\worker.exe\"";
    for (uint32_t w = 0; w < 24; ++w) command += " --option" + std::to_string(w) + "=" + std::to_string((k >> (w % 10)) & 1);
    command += " --id=" + std::to_string(k);
    records.push_back(Child(k, "worker.exe", command));
  }
  return records;
}

// As many, each command line of distinct words only.
std::vector<psp::report::ReportRecord> DistinctWords(uint32_t count) {
  std::vector<psp::report::ReportRecord> records{Root()};
  for (uint32_t k = 0; k < count; ++k) {
    std::string command = "worker.exe";
    for (uint32_t w = 0; w < 30; ++w) command += " w" + std::to_string(k) + "_" + std::to_string(w);
    records.push_back(Child(k, "worker.exe", command));
  }
  return records;
}

// As many, each command line 100 words of a pool of 200, chosen at random:
// every word is shared by half of them, so telling one from all others
// takes many words, and each is weighed against every other line.
std::vector<psp::report::ReportRecord> RandomSubsets(uint32_t count) {
  std::vector<psp::report::ReportRecord> records{Root()};
  uint64_t x = 12345;
  for (uint32_t k = 0; k < count; ++k) {
    std::string command = "worker.exe";
    for (uint32_t w = 0; w < 200; ++w) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      if ((x >> 33) & 1) command += " o" + std::to_string(w);
    }
    records.push_back(Child(k, "worker.exe", command));
  }
  return records;
}

// About 12 MB: 6000 records of long command lines, of a few images.
std::vector<psp::report::ReportRecord> LargeTexts() {
  std::vector<psp::report::ReportRecord> records{Root()};
  for (uint32_t k = 0; k < 6000; ++k) {
    std::string command = "tool" + std::to_string(k % 7) + ".exe";
    while (command.size() < 1000) command += " --argument-" + std::to_string(command.size() * 7 + k);
    records.push_back(Child(k, "tool" + std::to_string(k % 7) + ".exe", command));
  }
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t count = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 1000;
  psp::test::TempDir dir;
  struct Input {
    const char* what;
    fs::path path;
  };
  const std::vector<Input> inputs{
      {"one image, shared words", dir / "shared.dat"},
      {"one image, distinct words", dir / "distinct.dat"},
      {"one image, random subsets", dir / "subsets.dat"},
      {"large texts (6000 records)", dir / "large.dat"},
      {"ordinary boot, 5000 records", dir / "ordinary.dat"},
  };
  Write(inputs[0].path, SharedWords(count));
  Write(inputs[1].path, DistinctWords(count));
  Write(inputs[2].path, RandomSubsets(count));
  Write(inputs[3].path, LargeTexts());
  Write(inputs[4].path, psp::test::SyntheticBoot(7, 5000).records);
  std::printf("%-28s  %9s  %-5s  %9s  %11s\n", "report", "size KiB", "cmd", "seconds", "peak MiB");
  for (const Input& in : inputs) {
    const double kib = static_cast<double>(fs::file_size(in.path)) / 1024;
    for (const char* command : {"plot", "html"}) {
      std::fflush(stdout);  // the child must not write the parent's buffer again
      const Run run = RunTool({command, in.path.string()});
      std::printf("%-28s  %9.0f  %-5s  %9.2f  %11.1f%s\n", in.what, kib, command, run.seconds,
                  static_cast<double>(run.maxRssKiB) / 1024, run.status == 0 ? "" : "  (failed)");
    }
  }
  return 0;
}
