// What each command says about the writer-made fixtures.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/tools/fixture_reports.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/diff_command.h"
#include "tools/psp_report/export_command.h"
#include "tools/psp_report/record_view.h"
#include "tools/psp_report/show_command.h"
#include "tools/psp_report/summary_command.h"
#include "tools/psp_report/utf8_text.h"

namespace psp::tool {
namespace {

using test::Lines;
using test::LoadFixture;

std::string ShowText(const report::Report& r, ShowOptions options = {}) {
  std::ostringstream out;
  Show(r, options, out);
  return out.str();
}

// The table's lines: from the column titles to the count line.
std::vector<std::string> TableRows(const std::string& text) {
  auto lines = Lines(text);
  std::vector<std::string> rows;
  bool inTable = false;
  for (const auto& l : lines) {
    if (l.rfind("START ms", 0) != std::string::npos && l.find("START ms") < 4) {
      inTable = true;
      continue;
    }
    if (inTable && l.find(" records shown") != std::string::npos) break;
    if (inTable) rows.push_back(l);
  }
  return rows;
}

TEST(ShowCommand, HeaderInPeopleTerms) {
  const std::string text = ShowText(LoadFixture("stages.dat"));
  EXPECT_NE(text.find("records          13\n"), std::string::npos);
  EXPECT_NE(text.find("collected at     2026-12-23 06:00:00 UTC\n"), std::string::npos);
  EXPECT_NE(text.find("uptime then      01:02:03.004 (3723004 ms)\n"), std::string::npos);
  EXPECT_NE(ShowText(LoadFixture("empty.dat")).find("collection error 24\n"), std::string::npos);
}

TEST(ShowCommand, MeasuresNotTakenAreNotAvailableNeverZero) {
  const auto rows = TableRows(ShowText(LoadFixture("stages.dat")));
  ASSERT_EQ(rows.size(), 13u);
  auto rowOf = [&](const std::string& pid) {
    for (const auto& r : rows)
      if (std::regex_search(r, std::regex("^ *\\S+( !)? +" + pid + " "))) return r;
    return std::string();
  };
  auto words = [](const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
  };
  // START PID PPID CPU READops READ WRITEops WRITE FAILURE...
  const auto opened = words(rowOf("900"));
  ASSERT_GE(opened.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(opened.begin(), opened.begin() + 10),
            (std::vector<std::string>{"n/a", "900", "600", "n/a", "n/a", "n/a", "n/a", "n/a", "OpenProcess", "(5)"}));
  EXPECT_NE(rowOf("904").find("ModulePath (299)"), std::string::npos);
  const auto io = words(rowOf("920"));
  EXPECT_EQ(std::vector<std::string>(io.begin(), io.begin() + 8),
            (std::vector<std::string>{"5000", "920", "600", "33", "n/a", "n/a", "n/a", "n/a"}));
  const auto times = words(rowOf("930"));
  EXPECT_EQ(std::vector<std::string>(times.begin(), times.begin() + 10),
            (std::vector<std::string>{"6000", "930", "600", "n/a", "7", "3.0", "MiB", "2", "512", "B"}));
  EXPECT_EQ(rowOf("910").rfind("  -250 !", 0), 0u) << rowOf("910");
  EXPECT_NE(ShowText(LoadFixture("stages.dat")).find("! 1 record(s) with a negative start tick"),
            std::string::npos);
}

TEST(ShowCommand, TextsAreEscapedAndCut) {
  const std::string text = ShowText(LoadFixture("stages.dat"));
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_NE(text.find("caf\xC3\xA9.exe \xEF\xBF\xBD \\u001b[31mred\\u001b[0m\\u0009x \xF0\x9F\x98\x80"),
            std::string::npos);
  ShowOptions narrow;
  narrow.width = 40;
  for (const auto& line : Lines(ShowText(LoadFixture("boot_300.dat"), narrow)))
    EXPECT_LE(DisplayWidth(line), 40u) << line;
}

TEST(ShowCommand, SortTopAndGrep) {
  const report::Report boot = LoadFixture("boot_300.dat");
  ShowOptions byCpu;
  byCpu.sort = SortKey::kCpu;
  byCpu.top = 5;
  const auto rows = TableRows(ShowText(boot, byCpu));
  ASSERT_EQ(rows.size(), 5u);
  std::vector<int64_t> cpus;
  for (const auto& r : boot.records) cpus.push_back(r.cpuTimeMs);
  std::sort(cpus.rbegin(), cpus.rend());
  for (size_t i = 0; i < 5; ++i) {
    std::istringstream in(rows[i]);
    std::string start, pid, ppid, cpu;
    in >> start >> pid >> ppid >> cpu;
    EXPECT_EQ(cpu, std::to_string(cpus[i])) << rows[i];
  }

  ShowOptions grep;
  grep.grep = "SVCHOST.EXE -k netsvcs";
  const std::string text = ShowText(boot, grep);
  size_t expected = 0;
  for (const auto& r : boot.records)
    if (std::u16string_view(r.commandLine).find(u"svchost.exe -k netsvcs") != std::u16string_view::npos) ++expected;
  ASSERT_GT(expected, 0u);
  EXPECT_EQ(TableRows(text).size(), expected);
  for (const auto& row : TableRows(text)) EXPECT_NE(row.find("-k netsvcs"), std::string::npos);
  EXPECT_NE(text.find(std::to_string(expected) + " of 300 records shown"), std::string::npos);

  ShowOptions byRead;
  byRead.sort = SortKey::kRead;
  const auto stageRows = TableRows(ShowText(LoadFixture("stages.dat"), byRead));
  ASSERT_EQ(stageRows.size(), 13u);
  // Records without counters come last, not as zero.
  for (size_t i = 10; i < 13; ++i) EXPECT_NE(stageRows[i].find("n/a"), std::string::npos) << stageRows[i];
}

TEST(DiffCommand, NewGoneAndLargestChangesFirst) {
  const ReportDiff d = DiffReports(LoadFixture("boot_a.dat"), LoadFixture("boot_b.dat"));
  const report::Report a = LoadFixture("boot_a.dat"), b = LoadFixture("boot_b.dat");
  ASSERT_EQ(d.added.size(), 1u);
  EXPECT_EQ(b.records[d.added[0]].commandLine, u"indexer.exe /background");
  ASSERT_EQ(d.gone.size(), 1u);
  EXPECT_EQ(a.records[d.gone[0]].commandLine, u"updater.exe /check");
  ASSERT_EQ(d.matched.size(), 8u);
  // explorer.exe moved by 1000 ms although its process id changed.
  EXPECT_EQ(b.records[d.matched[0].newRecord].commandLine, u"C:\\Windows\\Explorer.EXE");
  EXPECT_EQ(d.matched[0].startDelta, 1000);
  EXPECT_EQ(d.matched[1].startDelta, 900);
  EXPECT_EQ(d.matched[2].startDelta, 100);
  EXPECT_EQ(d.matched[3].cpuDelta, 400);

  std::ostringstream out;
  Diff(a, b, 0, out);
  const std::string text = out.str();
  EXPECT_NE(text.find("new processes: 1\n  + start 9000 ms  indexer.exe  indexer.exe /background\n"), std::string::npos);
  EXPECT_NE(text.find("gone processes: 1\n  - start 8000 ms  updater.exe  updater.exe /check\n"), std::string::npos);
  EXPECT_NE(text.find("  start +1000  cpu 0  explorer.exe"), std::string::npos);
}

TEST(DiffCommand, AlikeProcessesPairInStartOrderAndUnmeasuredAreApart) {
  const report::Report stages = LoadFixture("stages.dat");
  report::Report later = stages;
  later.records.pop_back();  // later.exe gone
  const ReportDiff same = DiffReports(stages, stages);
  EXPECT_TRUE(same.added.empty());
  EXPECT_TRUE(same.gone.empty());
  EXPECT_EQ(same.oldUnnamed, 3u);  // two unopened, one with empty texts
  for (const auto& m : same.matched) {
    EXPECT_EQ(m.oldRecord, m.newRecord);
    if (CpuMs(stages.records[m.oldRecord])) {
      EXPECT_EQ(m.cpuDelta, 0);
    } else {
      EXPECT_FALSE(m.cpuDelta);
    }
  }
  const ReportDiff d = DiffReports(stages, later);
  ASSERT_EQ(d.gone.size(), 1u);
  EXPECT_EQ(stages.records[d.gone[0]].commandLine, u"later.exe");
}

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
    EXPECT_EQ(j.size(), 27u);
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
  EXPECT_EQ(lines[0].substr(0, 40), "file,machineId,formatVersion,recordCount");
  size_t fields = 1;
  for (char c : lines[0]) fields += c == ',';
  EXPECT_EQ(fields, 27u);
  bool sawText = false;
  for (const auto& l : lines) {
    EXPECT_EQ(l.find('\x1b'), std::string::npos);
    if (l.find("\"caf\xC3\xA9.exe \xEF\xBF\xBD \\u001b[31mred") != std::string::npos) {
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
  s.Print({}, out);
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

TEST(RecordView, DatesUptimesAndUnits) {
  EXPECT_EQ(UtcDate(134424803010000000ull), "2026-12-23 06:18:21 UTC");
  EXPECT_EQ(IsoUtc(125963423990000000ull), "2000-02-29T23:59:59.000Z");
  EXPECT_EQ(IsoUtc(125963423990049999ull), "2000-02-29T23:59:59.004Z");
  EXPECT_EQ(UtcDate(0), "1601-01-01 00:00:00 UTC");
  EXPECT_EQ(Uptime(93784005), "1d 02:03:04.005");
  EXPECT_EQ(HumanBytes(999), "999 B");
  EXPECT_EQ(HumanBytes(1536), "1.5 KiB");
  EXPECT_EQ(HumanBytes(UINT64_MAX), "16 EiB");
  EXPECT_EQ(HumanCount(12345), "12k");
  EXPECT_EQ(HumanCount(1234), "1.2k");
  EXPECT_EQ(StageName(77), "stage 77");
}

}  // namespace
}  // namespace psp::tool
