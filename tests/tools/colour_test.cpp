// Colour: where it helps on a terminal, never in a pipe unless asked for.
#include "tools/psp_report/text/colour.h"

#include <gtest/gtest.h>

#include "tests/tools/tool_test_support.h"

namespace psp::tool {
namespace {

TEST(Colour, ChosenByTheOptionTheTerminalAndNoColor) {
  struct Case {
    ColorChoice choice;
    bool terminal;
    const char* noColor;
    bool wanted;
  };
  const Case cases[] = {
      {ColorChoice::kAuto, true, nullptr, true},    {ColorChoice::kAuto, false, nullptr, false},
      {ColorChoice::kAuto, true, "1", false},       {ColorChoice::kAuto, true, "", true},
      {ColorChoice::kAlways, false, "1", true},     {ColorChoice::kNever, true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice) * 100 + c.terminal * 10 + (c.noColor != nullptr));
    EXPECT_EQ(ColorWanted(c.choice, c.terminal, c.noColor), c.wanted);
  }
}

TEST(Colour, TheProgramColoursFailuresNaAndTheHeadlineOnlyWhenAsked) {
  const std::string stages = test::FixturePath("stages.dat"), boot = test::FixturePath("boot_300.dat");
  const test::ToolRun piped = test::RunTool({"show", stages});
  EXPECT_EQ(piped.out.find("\x1b["), std::string::npos);
  const test::ToolRun coloured = test::RunTool({"show", "--color=always", stages, "--width", "0"});
  EXPECT_EQ(coloured.exitCode, 0) << coloured.err;
  EXPECT_NE(coloured.out.find("\x1b[31mIoCounters (6 invalid handle)\x1b[0m"), std::string::npos) << coloured.out;
  EXPECT_NE(coloured.out.find("\x1b[2mn/a\x1b[0m"), std::string::npos);
  // Columns line up as without colour: the escapes take no room.
  EXPECT_EQ(test::Lines(coloured.out).size(), test::Lines(test::RunTool({"show", stages, "--width", "0"}).out).size());
  const test::ToolRun headline = test::RunTool({"--color", "always", "boot", boot});
  EXPECT_NE(headline.out.find("\x1b[36mpath to the desktop: System"), std::string::npos) << headline.out << headline.err;
  EXPECT_EQ(test::RunTool({"boot", "--color=never", boot}).out.find("\x1b["), std::string::npos);
  EXPECT_EQ(test::RunTool({"boot", "--color=sometimes", boot}).exitCode, 1);
  // The chain's longest wait is coloured as the headline's path, and only it.
  std::vector<std::string> pathRows;
  for (const std::string& line : test::Lines(test::RunTool({"chain", "--color=always", boot, "--width", "0"}).out))
    if (line.find("\x1b[36m") != std::string::npos) pathRows.push_back(line);
  ASSERT_EQ(pathRows.size(), 1u);
  EXPECT_NE(pathRows[0].find("\x1b[36m+40"), std::string::npos) << pathRows[0];
  EXPECT_NE(pathRows[0].find("svchost.exe"), std::string::npos) << pathRows[0];
}

}  // namespace
}  // namespace psp::tool
