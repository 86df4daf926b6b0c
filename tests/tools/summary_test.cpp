// summary's options, its counts of failed and n/a records, and its grouping
// of names in any letter case.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/report_records.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/commands/summary_command.h"

namespace psp::tool {
namespace {

using test::LoadFixture;

report::ReportRecord Named(const std::u16string& path, int32_t start, int64_t cpu) {
  return test::Record(0, 0, start, cpu, path);
}

std::vector<std::string> Names(const std::vector<const ImageSummary*>& rows) {
  std::vector<std::string> out;
  for (const ImageSummary* s : rows) out.push_back(s->name);
  return out;
}

TEST(SummaryOptions, SortTopMinimumReportsAndGrep) {
  Summary s;
  for (const char* name : {"boot_a.dat", "boot_b.dat", "stages.dat"}) s.Add(LoadFixture(name));
  struct Case {
    const char* what;
    SummaryOptions options;
    std::vector<std::string> names;
  } cases[] = {
      {"earliest median start first", {SummarySort::kStart, 4, 0, ""},
       {"System", "smss.exe", "csrss.exe", "wininit.exe"}},
      {"largest median CPU first", {SummarySort::kCpu, 3, 0, ""}, {"indexer.exe", "explorer.exe", "System"}},
      {"most reports first, then by name (byte-wise)", {SummarySort::kCount, 3, 0, ""},
       {"svchost.exe", "System", "csrss.exe"}},
      {"seen in at least 3 reports", {SummarySort::kStart, 0, 3, ""}, {"svchost.exe"}},
      {"name holds the text in any case", {SummarySort::kStart, 0, 0, "SVC"}, {"svchost.exe"}},
      {"grep and sort together", {SummarySort::kCpu, 0, 2, "S"},
       {"System", "services.exe", "csrss.exe", "svchost.exe", "smss.exe"}},
      {"nothing matches", {SummarySort::kStart, 0, 0, "nothing"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Names(s.Rows(c.options)), c.names);
  }
  std::ostringstream out;
  PrintSummary(s, {SummarySort::kStart, 0, 3, ""}, out);
  EXPECT_EQ(test::Lines(out.str())[0], "3 reports, 18 image names, 1 shown");
  EXPECT_EQ(test::Lines(out.str())[1], "3 records without an image path");
}

TEST(SummaryCounts, FailedAndNotAvailableRecordsPerImage) {
  Summary s;
  s.Add(LoadFixture("stages.dat"));
  std::map<std::string, const ImageSummary*> by;
  for (const ImageSummary* i : s.Rows()) by[i->name] = i;
  struct Case {
    const char* image;
    uint64_t failed, missing;
  } cases[] = {
      {"early.exe", 1, 1},    // negative start: left out of the start figures
      {"svchost.exe", 1, 0},  // the I/O counters failed, start and CPU are there
      {"times.exe", 1, 1},    // no CPU time
      {"first.exe", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    ASSERT_TRUE(by.count(c.image));
    EXPECT_EQ(by[c.image]->failed, c.failed);
    EXPECT_EQ(by[c.image]->missing, c.missing);
  }
  EXPECT_EQ(s.unnamed(), 3u);  // two processes not opened, one with an empty path
}

TEST(SummaryCounts, AStartAfterTheCollectionCountsInNoFigureAsInTheLandmarks) {
  report::Report r;
  r.header.collectTickMs = 5000;
  r.records = {Named(u"C:\\late.exe", 4000, 10), Named(u"C:\\late.exe", 9000, 20)};
  r.header.recordCount = static_cast<int32_t>(r.records.size());
  Summary s;
  s.Add(r);
  ASSERT_EQ(s.Rows().size(), 1u);
  const ImageSummary& late = *s.Rows().front();
  EXPECT_EQ(late.missing, 1u);
  EXPECT_EQ(late.startMs.At(0.9), 4000);
  EXPECT_EQ(late.cpuMs.At(0.9), 20);
}

TEST(SummaryGrouping, AnyLetterCaseOfAnyScriptIsOneImage) {
  report::Report a, b;
  a.records = {Named(u"C:\\X\\CAF\u00c9.EXE", 100, 1), Named(u"C:\\X\\STRASSE.EXE", 300, 3),
               Named(u"C:\\Windows\\SMSS.EXE", 50, 1), Named(u"C:\\X\\\u03a9MEGA.exe", 70, 1)};
  b.records = {Named(u"C:\\Y\\caf\u00e9.exe", 200, 2), Named(u"C:\\Y\\Stra\u00dfe.exe", 400, 4),
               Named(u"C:\\Windows\\smss.exe", 60, 1), Named(u"C:\\Y\\\u03c9mega.exe", 80, 1)};
  Summary s;
  s.Add(a);
  s.Add(b);
  EXPECT_EQ(s.images(), 4u);
  std::map<std::string, const ImageSummary*> by;
  for (const ImageSummary* i : s.Rows()) by[i->name] = i;
  // The spelling shown is the one that sorts last byte-wise: lower case wins.
  for (const char* shown : {"caf\xC3\xA9.exe", "Stra\xC3\x9F" "e.exe", "smss.exe", "\xCF\x89mega.exe"}) {
    SCOPED_TRACE(shown);
    ASSERT_TRUE(by.count(shown));
    EXPECT_EQ(by[shown]->reports, 2u);
    EXPECT_EQ(by[shown]->records, 2u);
  }
  EXPECT_EQ(by["caf\xC3\xA9.exe"]->startMs.At(0.5), 100);
  SummaryOptions grep;
  grep.grep = "\xC3\x89";  // É finds é
  EXPECT_EQ(Names(s.Rows(grep)), std::vector<std::string>{"caf\xC3\xA9.exe"});
}

TEST(SummaryCommand, OptionsOnTheCommandLine) {
  const auto run = test::RunTool({"summary", test::FixturePath("boot_a.dat"), test::FixturePath("boot_b.dat"),
                                  "--sort", "CPU", "--top", "2", "--min-reports", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto lines = test::Lines(run.out);
  EXPECT_EQ(lines[0], "2 reports, 9 image names, 2 shown");
  EXPECT_NE(lines[3].find("explorer.exe"), std::string::npos) << run.out;
  EXPECT_NE(lines[4].find("System"), std::string::npos) << run.out;
  const auto bad = test::RunTool({"summary", test::FixturePath("boot_a.dat"), "--sort", "size"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("start, cpu, count"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace psp::tool
