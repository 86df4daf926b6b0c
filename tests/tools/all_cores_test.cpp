// The fleet commands read reports on every core: what they print is the same,
// byte for byte and in the same order, as when one core reads every file.
#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/tools/fleet_reports.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/model/parallel_reports.h"
#include "tools/psp_report/model/quantiles.h"

namespace psp::tool {
namespace {

TEST(AllCores, EveryFleetCommandPrintsWhatOneCorePrints) {
  test::TempDir dir;
  test::FleetPlan plan;
  plan.seed = 61;
  plan.machines = 300;  // more blocks than workers, and images binned past their exact values
  test::WriteFleet(plan, dir / "fleet");
  plan.seed = 62;
  plan.startShiftMs = {{"lsass.exe", 300}};
  test::WriteFleet(plan, dir / "other");
  // Files that are no reports, among the others: their lines keep their place.
  std::ofstream(dir / "fleet/proc_startup_perf_broken_0.dat") << "not a report";
  std::ofstream(dir / "fleet/gathered_0150a.dat") << "";
  const std::string fleet = dir / "fleet", other = dir / "other";
  const std::vector<std::vector<std::string>> commands = {
      {"summary", fleet},
      {"summary", fleet, "--json", "--sort", "cpu"},
      {"boot", fleet, "--json"},
      {"boot", fleet},
      {"compare", fleet, other, "--json"},
      {"json", fleet},
      {"json", "--table", "reports", fleet},
      {"csv", fleet},
      {"csv", "--table", "reports", fleet},
      {"html", fleet},  // the fleet's page on standard output
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    std::vector<std::string> one = {"--threads", "1"}, many = {"--threads", "7"};
    one.insert(one.end(), command.begin(), command.end());
    many.insert(many.end(), command.begin(), command.end());
    const auto a = test::RunTool(one), b = test::RunTool(many);
    EXPECT_EQ(a.exitCode, 2);  // the files that are no reports
    EXPECT_EQ(b.exitCode, a.exitCode);
    EXPECT_GT(a.out.size(), 1000u);
    EXPECT_TRUE(a.out == b.out) << "the outputs differ";
    EXPECT_EQ(b.err, a.err);
  }
  // The compare page, from the same comparison.
  const std::string one = dir / "one.html", many = dir / "many.html";
  EXPECT_EQ(test::RunTool({"--threads", "1", "html", "--compare", fleet, other, "-o", one}).exitCode, 2);
  EXPECT_EQ(test::RunTool({"--threads", "7", "html", "--compare", fleet, other, "-o", many}).exitCode, 2);
  std::ifstream a(one), b(many);
  const std::string pageA((std::istreambuf_iterator<char>(a)), {}), pageB((std::istreambuf_iterator<char>(b)), {});
  EXPECT_GT(pageA.size(), 1000u);
  EXPECT_TRUE(pageA == pageB) << "the pages differ";

  // The fleet's page and each report's page beside it.
  auto pages = [&](const std::string& threads, const std::string& folder) {
    std::filesystem::create_directories(folder);
    EXPECT_EQ(test::RunTool({"--threads", threads, "html", fleet, "-o", folder + "/fleet.html"}).exitCode, 2);
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      files[std::filesystem::relative(e.path(), folder).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  };
  const auto onOne = pages("1", dir / "one"), onMany = pages("7", dir / "many");
  EXPECT_EQ(onOne.size(), 101u);  // the fleet's page and the pages of the hundred slowest reports
  EXPECT_TRUE(onOne == onMany) << "the fleet pages differ";
}

TEST(AllCores, DefaultThreadsAreTheProcessorsThisThreadMayRunOn) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // One processor, then two where there are two, as taskset would leave them.
  cpu_set_t fewer;
  CPU_ZERO(&fewer);
  for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &fewer);
    ++kept;
    ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
    EXPECT_EQ(ReportThreads(), static_cast<unsigned>(kept));
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(ReportThreads(), std::min<unsigned>(static_cast<unsigned>(CPU_COUNT(&allowed)), 64));
}

TEST(AllCores, MergedQuantilesAreThoseOfAllValuesTogether) {
  // Parts exact and binned, in every combination, against one stream.
  for (const size_t split : {size_t{0}, size_t{10}, size_t{600}, size_t{1024}, size_t{1500}, size_t{2999}}) {
    SCOPED_TRACE(split);
    Quantiles whole, first, second;
    for (size_t i = 0; i < 3000; ++i) {
      const int64_t v = static_cast<int64_t>((i * 7919) % 100003) - 2000;
      whole.Add(v);
      (i < split ? first : second).Add(v);
    }
    first.Merge(second);
    EXPECT_EQ(first.count(), whole.count());
    EXPECT_EQ(first.approximate(), whole.approximate());
    for (const double q : {0.01, 0.5, 0.9, 1.0}) EXPECT_EQ(first.At(q), whole.At(q)) << q;
  }
  Quantiles few, more;
  for (int i = 0; i < 500; ++i) few.Add(i), more.Add(-i);
  few.Merge(more);
  EXPECT_FALSE(few.approximate());  // 1000 values stay exact
  EXPECT_EQ(few.At(0.5), 0);
}

}  // namespace
}  // namespace psp::tool
