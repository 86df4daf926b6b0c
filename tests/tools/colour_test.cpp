// Colour: where it helps on a terminal, never in a pipe unless asked for.
#include "tools/psp_report/text/colour.h"

#include <gtest/gtest.h>

#include "tests/support/report_bytes.h"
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

// Colour follows what a value is, never what its text looks like: texts of a
// report that read like a negative start, n/a or a failure stay plain.
TEST(Colour, TextsThatLookLikeAKindAreNotColouredAsIt) {
  const std::u16string lookalikes[] = {u"start.exe !", u"n/a", u"tool.exe  [IoCounters (6 invalid handle)]"};
  test::ReportBytes bytes;
  bytes.Header(3, 0, 60000, 134424803010000000ull);
  uint32_t pid = 100;
  for (const std::u16string& command : lookalikes) {
    report::ReportRecord r;
    r.processId = pid++;
    r.parentProcessId = 4;
    r.startTickMs = 1000;
    r.cpuTimeMs = 10;
    r.readOperations = 1;
    r.imagePath = u"C:\\tools\\tool.exe";
    r.commandLine = command;
    bytes.Record(r);
  }
  const std::string path = ::testing::TempDir() + "/lookalikes.dat";
  test::WriteBytes(path, bytes.bytes());
  for (const char* command : {"show", "tree"}) {
    SCOPED_TRACE(command);
    const test::ToolRun run = test::RunTool({command, "--color=always", path, "--width", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& line : test::Lines(run.out))
      if (line.find("tool.exe") != std::string::npos) {
        EXPECT_EQ(line.find("\x1b["), std::string::npos) << line;
      }
  }
}

}  // namespace
}  // namespace psp::tool
