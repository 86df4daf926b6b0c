// "chain": the launches that led to a process, safe against reused ids.
#include "tools/psp_report/commands/chain_command.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/process_tree.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/model/record_view.h"

namespace psp::tool {
namespace {

using test::Lines;
using test::LoadFixture;

std::vector<std::string> ChainImages(const report::Report& r, std::string_view query) {
  const ChainTarget target = FindChainTarget(BootModel(r), query);
  if (!target.record) return {};
  std::vector<std::string> images;
  for (size_t i : LaunchChain(BootModel(r), *target.record)) images.push_back(ImageName(r.records[i]));
  return images;
}

// stages.dat: pid 960 was first.exe (8000 ms), which launched child.exe,
// then reused by reused.exe (9000 ms), which launched latechild.exe.
TEST(ChainCommand, FollowsTheParentThatHeldTheIdAtTheChildsStart) {
  const report::Report stages = LoadFixture("stages.dat");
  const report::Report boot = LoadFixture("boot_300.dat");
  const report::Report enumeration = LoadFixture("real_runs/enumeration.dat");
  struct Case {
    const report::Report& report;
    const char* query;
    std::vector<std::string> chain;
    size_t matches;
  };
  const Case cases[] = {
      {stages, "child.exe", {"first.exe", "child.exe"}, 1},
      {stages, "LATECHILD.EXE", {"reused.exe", "latechild.exe"}, 1},
      {stages, "970", {"first.exe", "child.exe"}, 1},
      {stages, "960", {"reused.exe"}, 2},  // the holder that started last
      {stages, "", {"later.exe"}, 1},      // by default the process that started last
      {stages, "orphan.exe", {"orphan.exe"}, 1},  // its parent id started after it
      {stages, "nothing.exe", {}, 0},
      {boot, "", {"System", "smss.exe", "wininit.exe", "services.exe", "svchost.exe", "monitor24.exe"}, 1},
      {boot, "explorer", {"System", "smss.exe", "wininit.exe", "winlogon.exe", "explorer.exe"}, 1},  // ".exe" left off
      {stages, "later", {"later.exe"}, 1},
      // The collector lists itself last: by default the chain is of the last start before it.
      {enumeration, "", {"services.exe", "rpcss.exe"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ChainImages(c.report, c.query), c.chain);
    EXPECT_EQ(FindChainTarget(BootModel(c.report), c.query).matches, c.matches);
  }
}

TEST(ChainCommand, EachStepWithItsStartAndTheGapToItsParent) {
  std::ostringstream out, errors;
  ASSERT_TRUE(Chain(LoadFixture("boot_300.dat"), {"", 0}, out, errors));
  const std::vector<std::string> want{
      "launch chain of monitor24.exe (pid 1204), started 48895 ms after boot",
      "",
      "START ms  GAP ms   PID  PROCESS                       COMMAND LINE",
      "       0             4  System",
      "    1469   +1469    16  └─ smss.exe                   \\SystemRoot\\System32\\smss.exe",
      "    3212   +1743    16     └─ wininit.exe             wininit.exe",
      "    3733    +521    20        └─ services.exe         C:\\Windows\\system32\\services.exe",
      "   44005  +40272  1076           └─ svchost.exe       C:\\Windows\\system32\\svchost.exe -k netsvcs -p",
      "   48895   +4890  1204              └─ monitor24.exe  \"C:\\Program Files\\Vendor\\monitor24.exe\" "
      "--start-minimized --profile=460",
  };
  EXPECT_EQ(Lines(out.str()), want);

  std::ostringstream reused;
  ASSERT_TRUE(Chain(LoadFixture("stages.dat"), {"960", 0}, reused, errors));
  EXPECT_NE(reused.str().find("2 processes had pid 960; this is the one that started last\n"), std::string::npos);
  EXPECT_NE(reused.str().find("the root's parent, pid 600, is not in the report"), std::string::npos);

  std::ostringstream none;
  EXPECT_FALSE(Chain(LoadFixture("stages.dat"), {"nothing.exe", 0}, none, errors));
  EXPECT_EQ(errors.str(), "no process in the report is \"nothing.exe\"\n");
  EXPECT_FALSE(Chain(LoadFixture("empty.dat"), {"", 0}, none, errors));
}

TEST(ChainCommand, FromTheCommandLine) {
  const test::ToolRun run = test::RunTool({"chain", test::FixturePath("stages.dat"), "latechild.exe"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("    9100    +100  975  └─ latechild.exe  latechild.exe\n"), std::string::npos) << run.out;
  const test::ToolRun missing = test::RunTool({"chain", test::FixturePath("stages.dat"), "nothing.exe"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "no process in the report is \"nothing.exe\"\n");
}

}  // namespace
}  // namespace psp::tool
