// What a report leaves out of its boot: a file cut short after its header,
// a collection that started long after boot. Each is said on standard
// output, on the page and in JSON, beside the figures of what was read.
#include "tools/psp_report/model/report_coverage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/commands/boot_command.h"
#include "tools/psp_report/render/headline_lines.h"

namespace psp::tool {
namespace {

using test::RunTool;

std::vector<uint8_t> FixtureBytes(const std::string& name) {
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(report::ReadFileBytes(test::FixturePath(name), bytes));
  return bytes;
}

std::string HasText(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos ? "" : "no \"" + part + "\" in:\n" + text.substr(0, 2000);
}

TEST(ReportCoverage, AReportCutShortSaysHowManyRecordsWereRead) {
  const std::vector<uint8_t> whole = FixtureBytes("boot_300.dat");
  test::TempDir dir;
  // Just the header; amid the ninth record; all but the last record's end.
  for (size_t length : {size_t{96}, size_t{2000}, whole.size() - 10}) {
    SCOPED_TRACE(length);
    const std::string path = dir / ("cut" + std::to_string(length) + ".dat");
    test::WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length)));
    report::Report read;
    ASSERT_TRUE(report::ParseReport(std::span(whole.data(), length), read));
    const size_t n = read.records.size();
    ASSERT_LT(n, 300u);
    const std::string said = "cut short: " + std::to_string(n) + " of 300 records read";

    for (const char* command : {"boot", "show", "tree", "chain"}) {
      SCOPED_TRACE(command);
      const test::ToolRun run = RunTool({command, path, "--width", "0"});
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(HasText(run.out, said + "; every figure here"), "");
    }
    const auto show = nlohmann::json::parse(RunTool({"show", path, "--json"}).out);
    EXPECT_EQ(show["report"]["recordCount"], 300);
    EXPECT_EQ(show["report"]["recordsRead"], n);
    const auto boot = nlohmann::json::parse(RunTool({"boot", path, "--json"}).out);
    EXPECT_EQ(boot["headline"]["recordCount"], 300);
    EXPECT_EQ(boot["headline"]["recordsRead"], n);
    EXPECT_EQ(boot["headline"]["lines"][0].get<std::string>().rfind(said, 0), 0u);

    // The reports table has its row with what was read, between the others;
    // the records table leaves it out.
    const std::string other = test::FixturePath("boot_a.dat");
    for (const char* threads : {"1", "3"}) {
      const test::ToolRun rows = RunTool({"--threads", threads, "json", "--table", "reports", other, path, other});
      EXPECT_EQ(rows.exitCode, 2);
      const auto lines = test::Lines(rows.out);
      ASSERT_EQ(lines.size(), 3u) << rows.out;
      const auto cut = nlohmann::json::parse(lines[1]);
      EXPECT_EQ(cut["file"], path);
      EXPECT_EQ(cut["recordCount"], 300);
      EXPECT_EQ(cut["recordsRead"], n);
      EXPECT_EQ(nlohmann::json::parse(lines[0])["recordsRead"], 9);
    }
    EXPECT_EQ(test::Lines(RunTool({"json", path}).out).size(), 0u);

    const test::ToolRun html = RunTool({"html", path, "-o", dir / "page.html"});
    EXPECT_EQ(html.exitCode, 2);
    const std::string page = test::ReadText(dir / "page.html");
    EXPECT_EQ(HasText(page, "\"recordsRead\":" + std::to_string(n) + ","), "");
    EXPECT_EQ(HasText(page, said), "");
  }
  const test::ToolRun complete = RunTool({"boot", test::FixturePath("boot_300.dat")});
  EXPECT_EQ(complete.out.find("cut short"), std::string::npos);
}

// Under Wine every process starts long after boot and none of the start-up
// programs before services.exe is there; a real boot starts at 0.
TEST(ReportCoverage, AReportThatStartsLongAfterBootSaysItDoesNotCoverTheBoot) {
  report::Report late = test::LoadFixture("boot_a.dat");
  for (auto& r : late.records) r.startTickMs += kLongAfterBootMs;
  late.header.collectTickMs += kLongAfterBootMs;
  report::Report smssUntimed = late;
  for (auto& r : smssUntimed.records)
    if (r.imagePath.ends_with(u"smss.exe")) r.failureStage = StageOpenProcess;  // not timed: it may have come first
  report::Report notQuiteLate = test::LoadFixture("boot_a.dat");
  for (auto& r : notQuiteLate.records) r.startTickMs += kLongAfterBootMs - 1000;
  struct Case {
    const char* name;
    report::Report report;
    std::optional<int64_t> lateFirstStartMs;
  };
  const Case cases[] = {
      {"real run, service path", test::LoadFixture("real_runs/service.dat"), 3275301},
      {"real run, enumeration", test::LoadFixture("real_runs/enumeration.dat"), 3275303},
      {"boot_300", test::LoadFixture("boot_300.dat"), std::nullopt},
      {"all starts a minute later", late, kLongAfterBootMs},
      {"the same with smss.exe untimed", smssUntimed, std::nullopt},
      {"a second short of a minute", notQuiteLate, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportCoverage coverage = CoverageOf(c.report);
    EXPECT_EQ(coverage.lateFirstStartMs, c.lateFirstStartMs);
    EXPECT_FALSE(coverage.cutShort());
    std::ostringstream text;
    PrintBoot("r.dat", c.report, 0, text);
    const bool said = text.str().find("\ndoes not cover the boot: the first start is at ") != std::string::npos;
    EXPECT_EQ(said, c.lateFirstStartMs.has_value()) << text.str();
  }
  const test::ToolRun show = RunTool({"show", test::FixturePath("real_runs/service.dat")});
  EXPECT_EQ(HasText(show.out, "does not cover the boot: the first start is at 3275.3 s after boot, with no "
                              "start-up program before it\n"), "");
}

}  // namespace
}  // namespace psp::tool
