// psp-report's command line, run as a separate process.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/tool_test_support.h"

namespace psp::test {
namespace {

struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::string out;  // a part of standard output, if any is expected
  std::string err;  // a part of standard error
  std::string stdoutPath = "";
};

TEST(CommandLine, EveryMistakeIsNamedWithItsReason) {
  TempDir dir;
  std::filesystem::create_directories(dir / "no reports");
  const std::string boot = FixturePath("boot_a.dat");
  const CommandLineCase cases[] = {
      {"nothing", {}, 1, "", "a command is required: show, boot, tree, chain, diff, plot"},
      {"unknown command", {"frobnicate"}, 1, "", "psp-report: unknown command \"frobnicate\"; the commands are: show,"},
      {"unknown command after an option", {"--threads", "4", "bogus"}, 1, "",
       "psp-report: unknown command \"bogus\"; the commands are: show,"},
      {"unknown command after options", {"--color", "never", "--threads=2", "bogus"}, 1, "",
       "psp-report: unknown command \"bogus\""},
      {"help", {"help"}, 0, "Usage: psp-report [OPTIONS] SUBCOMMAND", ""},
      {"help of a command", {"help", "show"}, 0, "Usage: psp-report show [OPTIONS] FILE", ""},
      {"help of no command", {"help", "frobnicate"}, 1, "", "unknown command \"frobnicate\""},
      {"--help", {"--help"}, 0, "Subcommands:", ""},
      {"--version", {"--version"}, 0, "psp-report 2.0, reads report format 3\n", ""},
      {"file missing from the line", {"show"}, 1, "", "FILE is required"},
      {"unknown sort", {"show", boot, "--sort", "size"}, 1, "", "--sort: \"size\" is none of start, cpu, read, write"},
      {"negative top", {"show", boot, "--top", "-1"}, 1, "", "--top: Value -1 not in range 0 to 4294967295"},
      {"width not a number", {"show", boot, "--width", "wide"}, 1, "", "--width"},
      {"negative min-delta", {"diff", boot, boot, "--min-delta", "-5"}, 1, "", "--min-delta: Value -5 not in range"},
      {"diff needs two", {"diff", boot}, 1, "", "NEW is required"},
      {"chain of nothing", {"chain", boot, "nothing.exe"}, 1, "", "no process in the report is \"nothing.exe\""},
      {"boot of a missing file", {"boot", dir / "missing.dat"}, 2, "", "missing.dat: cannot open: No such file"},
      {"missing file", {"show", dir / "missing.dat"}, 2, "", dir / "missing.dat: cannot open: No such file or directory\n"},
      {"folder for a file", {"show", dir.path()}, 2, "", dir.path() + ": is a folder, not a report file\n"},
      {"folder for a file in diff", {"diff", boot, dir.path()}, 2, "", ": is a folder, not a report file\n"},
      {"folder without reports", {"summary", dir / "no reports"}, 0, "0 reports",
       dir / "no reports: warning: no report (.dat file) in this folder\n"},
      {"full disk", {"show", boot}, 2, "", "psp-report: cannot write the output: No space left on device\n", "/dev/full"},
      {"full disk for a file", {"plot", boot, "-o", "/dev/full"}, 2, "", "/dev/full: cannot write: No space left on device\n"},
      {"output folder missing", {"plot", boot, "-o", dir / "no/such/folder.svg"}, 2, "",
       "folder.svg: cannot write: No such file or directory\n"},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunTool(c.args, c.stdoutPath);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(run.err.find("rror"), std::string::npos) << run.err;
    }
  }
}

TEST(CommandLine, OptionsReachTheCommands) {
  const ToolRun show = RunTool({"show", FixturePath("boot_a.dat"), "--sort", "WRITE", "--top", "2", "--grep", ".EXE"});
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
}

}  // namespace
}  // namespace psp::test
