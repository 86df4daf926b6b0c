// psp-report's command line, run as a separate process.
#include <gtest/gtest.h>

#include "tests/tools/tool_test_support.h"

namespace psp::test {
namespace {

TEST(CommandLine, BadArgumentsAreUsageErrors) {
  EXPECT_EQ(RunTool({}).exitCode, 1);
  EXPECT_EQ(RunTool({"show"}).exitCode, 1);
  EXPECT_EQ(RunTool({"show", FixturePath("boot_a.dat"), "--sort", "size"}).exitCode, 1);
  EXPECT_EQ(RunTool({"frobnicate"}).exitCode, 1);
  EXPECT_EQ(RunTool({"--help"}).exitCode, 0);
}

TEST(CommandLine, OptionsReachTheCommands) {
  const ToolRun show = RunTool({"show", FixturePath("boot_a.dat"), "--sort", "write", "--top", "2", "--grep", ".EXE"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  const auto lines = Lines(show.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_NE(lines[lines.size() - 3].find("explorer.exe"), std::string::npos) << show.out;
  EXPECT_NE(lines[lines.size() - 2].find("services.exe"), std::string::npos) << show.out;
  EXPECT_EQ(lines.back(), "2 of 9 records shown");

  TempDir dir;
  const ToolRun plot = RunTool({"plot", FixturePath("stages.dat"), "--until", "12", "-o", dir / "p.svg"});
  ASSERT_EQ(plot.exitCode, 0) << plot.err;
  EXPECT_TRUE(IsWellFormedXml(dir / "p.svg"));
  EXPECT_NE(ReadText(dir / "p.svg").find(">12 s</text>"), std::string::npos);
  EXPECT_EQ(RunTool({"plot", FixturePath("stages.dat"), "-o", dir / "no/such/folder.svg"}).exitCode, 1);
}

}  // namespace
}  // namespace psp::test
