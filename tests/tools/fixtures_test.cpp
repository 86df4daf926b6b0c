// The committed fixtures are what the product's writer made of
// FixtureReports(); the reports of real runs under Wine in fixtures/real_runs
// (or a folder named by PSP_REPORT_DIR) go through every command.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "tests/tools/fixture_reports.h"
#include "tests/tools/tool_test_support.h"

namespace psp::test {
namespace {

void ExpectSameRecord(const report::ReportRecord& a, const report::ReportRecord& b, size_t i) {
  EXPECT_EQ(static_cast<const report::RecordNumbers&>(a),
            static_cast<const report::RecordNumbers&>(b))
      << i;
  EXPECT_EQ(a.imagePath, b.imagePath) << i;
  EXPECT_EQ(a.commandLine, b.commandLine) << i;
}

TEST(Fixtures, AreCurrentWithTheirDefinitions) {
  for (const auto& [name, want] : FixtureReports()) {
    SCOPED_TRACE(name + " (tests/tools/regenerate_fixtures writes it anew)");
    const report::Report got = LoadFixture(name);
    EXPECT_EQ(got.header.recordCount, want.records.size());
    EXPECT_EQ(got.header.collectError, want.header.collectError);
    EXPECT_EQ(got.header.collectTickMs, want.header.collectTickMs);
    EXPECT_EQ(got.header.collectTime, want.header.collectTime);
    ASSERT_EQ(got.records.size(), want.records.size());
    for (size_t i = 0; i < got.records.size(); ++i) ExpectSameRecord(got.records[i], want.records[i], i);
  }
}

// Every command runs clean on each report of the folder and says something
// about each record.
TEST(ReportFolder, EveryCommandReadsEveryReport) {
  // Reports of real runs under Wine (made by scripts/run) unless told otherwise.
  const char* given = std::getenv("PSP_REPORT_DIR");
  const std::string dir = given != nullptr && *given != 0 ? given : FixturePath("real_runs");
  TempDir scratch;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".dat") continue;
    ++files;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    report::Report rep;
    const auto error = report::ReadReportFile(path, rep);
    ASSERT_FALSE(error) << error->what << " at byte " << error->offset;

    for (const char* command : {"show", "tree"}) {
      const ToolRun run = RunTool({command, path, "--width", "0"});
      EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err;
      EXPECT_GE(Lines(run.out).size(), rep.records.size()) << command;
    }
    const ToolRun boot = RunTool({"boot", path, "--width", "0"});
    EXPECT_EQ(boot.exitCode, 0) << boot.err;
    EXPECT_NE(boot.out.find("booted at"), std::string::npos);
    const ToolRun chain = RunTool({"chain", path, "--width", "0"});
    EXPECT_EQ(chain.exitCode, rep.records.empty() ? 1 : 0) << chain.err;
    const ToolRun diff = RunTool({"diff", path, path, "--width", "0"});
    EXPECT_EQ(diff.exitCode, 0) << diff.err;
    EXPECT_NE(diff.out.find("changed: 0 of "), std::string::npos) << diff.out;
    const ToolRun json = RunTool({"json", path});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const auto lines = Lines(json.out);
    EXPECT_EQ(lines.size(), rep.records.size());
    for (const std::string& line : lines) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    const ToolRun csv = RunTool({"csv", path});
    EXPECT_EQ(Lines(csv.out).size(), rep.records.size() + 1);
    const std::string svg = scratch / "plot.svg";
    EXPECT_EQ(RunTool({"plot", path, "-o", svg}).exitCode, 0);
    EXPECT_TRUE(IsWellFormedXml(svg));
  }
  EXPECT_GT(files, 0u) << "no .dat files in " << dir;
  EXPECT_EQ(RunTool({"summary", dir}).exitCode, 0);
  EXPECT_EQ(RunTool({"boot", dir}).exitCode, 0);
}

}  // namespace
}  // namespace psp::test
