// What each command says about the writer-made fixtures.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/tools/fixture_reports.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/commands/export_command.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/commands/summary_command.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

using test::Lines;
using test::LoadFixture;

TEST(JsonExport, OneValidObjectPerRecordWithNulls) {
  const report::Report r = LoadFixture("stages.dat");
  std::ostringstream out;
  TableExport(ExportTable::kRecords, ExportFormat::kJson, out).Add("dir/stages.dat", r);
  const auto lines = Lines(out.str());
  ASSERT_EQ(lines.size(), r.records.size());
  bool sawText = false, sawOpen = false, sawTimes = false;
  for (const auto& line : lines) {
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["file"], "dir/stages.dat");
    EXPECT_EQ(j["recordCount"], 13);
    EXPECT_EQ(j["collectTickMs"], 3723004);
    EXPECT_EQ(j["collectTimeUtc"], "2026-12-23T06:00:00.000Z");
    EXPECT_EQ(j["bootTimeUtc"], "2026-12-23T04:57:56.996Z");
    EXPECT_TRUE(j["machineId"].is_null());
    EXPECT_EQ(j.size(), 28u);
    EXPECT_EQ(j["failureStage"] == 0, j["failureStageName"].is_null()) << line;
    if (j["processId"] == 940) {
      sawText = true;
      EXPECT_EQ(j["commandLine"],
                "caf\xC3\xA9.exe \xEF\xBF\xBD \x1b[31mred\x1b[0m\tx \xF0\x9F\x98\x80 \"q\",<&>");
      EXPECT_EQ(j["imageName"], "caf\xC3\xA9.exe");
      EXPECT_NE(line.find("\\u001b[31m"), std::string::npos);  // escaped in the line itself
    }
    if (j["processId"] == 900) {
      sawOpen = true;
      for (const char* k : {"startTickMs", "cpuTimeMs", "readOperations", "writeOperations", "readBytes", "writeBytes"})
        EXPECT_TRUE(j[k].is_null()) << k;
      EXPECT_EQ(j["failureStageName"], "OpenProcess");
      EXPECT_EQ(j["lastError"], 5);
      for (const char* k : {"imageName", "imageKey", "imagePath", "commandLine"}) EXPECT_TRUE(j[k].is_null()) << k;
    }
    if (j["processId"] == 930) {
      sawTimes = true;
      EXPECT_TRUE(j["cpuTimeMs"].is_null());
      EXPECT_EQ(j["readBytes"], 3 * 1024 * 1024);
    }
    if (j["processId"] == 920) {
      EXPECT_EQ(j["serviceExtra"], 0xABCDEF);
    }
    if (j["processId"] == 910) {
      EXPECT_EQ(j["startTickMs"], -250);
    }
  }
  EXPECT_TRUE(sawText && sawOpen && sawTimes);
}

TEST(CsvExport, HeaderOnceAndQuotedTexts) {
  std::ostringstream out;
  {
    TableExport csv(ExportTable::kRecords, ExportFormat::kCsv, out);
    csv.Add("s.dat", LoadFixture("stages.dat"));
    csv.Add("e.dat", LoadFixture("empty.dat"));
  }
  const auto lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0].substr(0, 41), "file,machineId,uploadNumber,formatVersion");
  size_t fields = 1;
  for (char c : lines[0]) fields += c == ',';
  EXPECT_EQ(fields, 28u);
  bool sawText = false;
  // Texts as stored, control characters too (inside the quotes they are data).
  for (const auto& l : lines) {
    if (l.find("\"caf\xC3\xA9.exe \xEF\xBF\xBD \x1b[31mred\x1b[0m\tx") != std::string::npos) {
      sawText = true;
      EXPECT_NE(l.find("\"\"q\"\",<&>\""), std::string::npos) << l;
    }
  }
  EXPECT_TRUE(sawText);
  // The unopened process: empty measures between its stage and its service
  // values, no texts; the process with empty texts has them quoted.
  EXPECT_NE(out.str().find(",900,600,1,\"OpenProcess\",5,,,,,,,0,0,,,,\n"), std::string::npos);
  EXPECT_NE(out.str().find(",950,600,0,,0,7100,1,13,3,44096,1512,0,0,\"\",\"\",\"\",\"\"\n"), std::string::npos)
      << out.str();
}

TEST(SummaryCommand, CountsReportsAndTakesMediansPerImage) {
  Summary s;
  s.Add(LoadFixture("boot_a.dat"));
  s.Add(LoadFixture("boot_b.dat"));
  s.Add(LoadFixture("empty.dat"));
  EXPECT_EQ(s.reports(), 3u);
  std::map<std::string, const ImageSummary*> by;
  for (const ImageSummary* i : s.Rows()) by[i->name] = i;
  ASSERT_TRUE(by.count("svchost.exe"));
  EXPECT_EQ(by["svchost.exe"]->reports, 2u);
  EXPECT_EQ(by["svchost.exe"]->records, 4u);
  // cpu 300, 40 (first boot) and 700, 40 (second): nearest-rank median 40, p90 700.
  EXPECT_EQ(by["svchost.exe"]->cpuMs.At(0.5), 40);
  EXPECT_EQ(by["svchost.exe"]->cpuMs.At(0.9), 700);
  EXPECT_EQ(by["services.exe"]->startMs.At(0.5), 3000);
  EXPECT_EQ(by["services.exe"]->startMs.At(0.9), 3900);
  EXPECT_EQ(by["updater.exe"]->reports, 1u);
  const auto sorted = s.Rows();
  for (size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LE(*sorted[i - 1]->startMs.At(0.5), *sorted[i]->startMs.At(0.5));

  std::ostringstream out;
  PrintSummary(s, {}, out);
  EXPECT_EQ(Lines(out.str())[0], "3 reports, 9 image names");
  EXPECT_NE(out.str().find("       2        4       0      0       4000       4100         40        700  svchost.exe\n"),
            std::string::npos) << out.str();
}

TEST(SummaryCommand, NegativeStartsAndMissingTimesStayOutOfTheFigures) {
  Summary s;
  s.Add(LoadFixture("stages.dat"));
  std::map<std::string, const ImageSummary*> by;
  for (const ImageSummary* i : s.Rows()) by[i->name] = i;
  EXPECT_FALSE(by["early.exe"]->startMs.At(0.5));
  EXPECT_EQ(by["early.exe"]->cpuMs.At(0.5), 12);
  EXPECT_FALSE(by["times.exe"]->cpuMs.At(0.5));
  EXPECT_EQ(s.Rows().back()->name, "early.exe");
}

TEST(RecordView, ErrorAndStageNames) {
  EXPECT_EQ(ErrorWithName(5), "5 access denied");
  EXPECT_EQ(ErrorWithName(299), "299 partial copy");
  EXPECT_EQ(ErrorWithName(87), "87 invalid parameter");
  EXPECT_EQ(ErrorWithName(31337), "31337");
  EXPECT_EQ(StageName(77), "stage 77");
}

}  // namespace
}  // namespace psp::tool
