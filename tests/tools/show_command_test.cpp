// "show": the header and the table of records.
#include "tools/psp_report/commands/show_command.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

using test::Lines;
using test::LoadFixture;

std::string ShowText(const report::Report& r, ShowOptions options = {}) {
  std::ostringstream out;
  Show(r, options, out);
  return out.str();
}

// The table's lines: the column titles, the rows, up to the count line.
std::vector<std::string> Table(const std::string& text) {
  std::vector<std::string> rows;
  bool inTable = false;
  for (const auto& l : Lines(text)) {
    if (l.rfind("START ms", 0) == 0) inTable = true;
    if (inTable && l.find(" records shown") != std::string::npos) break;
    if (inTable) rows.push_back(l);
  }
  return rows;
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

TEST(ShowCommand, HeaderInPeopleTerms) {
  report::Report noTime = LoadFixture("boot_a.dat");
  noTime.header.collectTime = 0;
  struct Case {
    const char* name;
    report::Report report;
    std::vector<std::string> header;
  };
  const Case cases[] = {
      {"stages", LoadFixture("stages.dat"),
       {"format version   3", "records          13", "collection error 0", "collected at     2026-12-23 06:00:00 UTC",
        "uptime then      01:02:03.004 (3723004 ms)", "booted at        2026-12-23 04:57:56 UTC"}},
      {"failed enumeration", LoadFixture("empty.dat"),
       {"format version   3", "records          0", "collection error 24 bad length",
        "collected at     2026-12-23 06:00:00 UTC", "uptime then      00:01:01.000 (61000 ms)",
        "booted at        2026-12-23 05:58:59 UTC"}},
      {"no collection time", noTime,
       {"format version   3", "records          9", "collection error 0", "collected at     n/a",
        "uptime then      00:01:30.000 (90000 ms)", "booted at        n/a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = Lines(ShowText(c.report));
    ASSERT_GE(lines.size(), c.header.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), c.header);
  }
}

TEST(ShowCommand, MeasuresNotTakenAreNotAvailableNeverZeroAndErrorsHaveNames) {
  const auto rows = Table(ShowText(LoadFixture("stages.dat")));
  ASSERT_EQ(rows.size(), 14u);
  auto rowOf = [&](const std::string& pid) {
    for (const auto& r : rows)
      if (std::regex_search(r, std::regex("^ *\\S+( !)?( +\\S+)? +" + pid + " "))) return r;
    return std::string();
  };
  // START IMAGE PID PPID CPU READops READ WRITEops WRITE FAILURE
  EXPECT_EQ(Words(rowOf("900")), (std::vector<std::string>{"n/a", "900", "600", "n/a", "n/a", "n/a", "n/a", "n/a",
                                                           "OpenProcess", "(5", "access", "denied)"}));
  EXPECT_NE(rowOf("904").find("ModulePath (299 partial copy)"), std::string::npos);
  const auto io = Words(rowOf("920"));
  EXPECT_EQ(std::vector<std::string>(io.begin(), io.begin() + 9),
            (std::vector<std::string>{"5000", "svchost.exe", "920", "600", "33", "n/a", "n/a", "n/a", "n/a"}));
  const auto times = Words(rowOf("930"));
  EXPECT_EQ(std::vector<std::string>(times.begin(), times.begin() + 11),
            (std::vector<std::string>{"6000", "times.exe", "930", "600", "n/a", "7", "3.0", "MiB", "2", "512", "B"}));
  EXPECT_EQ(rowOf("910").rfind("  -250 !  early.exe", 0), 0u) << rowOf("910");
  EXPECT_NE(ShowText(LoadFixture("stages.dat")).find("! 1 record with a negative start tick"), std::string::npos);
}

// A service record whose process could not be opened keeps the service's
// start and texts; what only the process could tell is not available.
TEST(ShowCommand, AServiceRecordWhoseProcessRefusedTheOpenHasNoMeasures) {
  report::Report report;
  report.header.formatVersion = report::kFormatVersion;
  report.header.magic = report::kMagic;
  report.header.recordCount = 1;
  report::ReportRecord r;
  r.processId = 1000;
  r.parentProcessId = 600;
  r.failureStage = StageServiceOpenProcess;
  r.lastError = 5;
  r.startTickMs = 4000;
  r.serviceStartTime = 40000000;
  r.imagePath = u"C:\\Windows\\System32\\csrss.exe";
  r.commandLine = r.imagePath + u" ObjectDirectory=\\Windows";
  report.records.push_back(r);
  const auto rows = Table(ShowText(report));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Words(rows[1]),
            (std::vector<std::string>{"4000", "csrss.exe", "1000", "600", "n/a", "n/a", "n/a", "n/a", "n/a",
                                      "ServiceOpenProcess", "(5", "access", "denied)",
                                      "C:\\Windows\\System32\\csrss.exe", "ObjectDirectory=\\Windows"}));
}

// A start later than the collection's own uptime and a negative CPU time
// cannot be right either: flagged as a negative start is, and none of those
// starts is taken for a landmark.
TEST(ShowCommand, FlagsEveryMeasureThatCannotBeRight) {
  report::Report report;
  report.header.formatVersion = report::kFormatVersion;
  report.header.magic = report::kMagic;
  report.header.collectTickMs = 60000;
  struct Row {
    uint32_t pid;
    int64_t startMs;
    int64_t cpuMs;
    const char16_t* image;
    std::vector<std::string> shown;  // the row's words up to the CPU time
  };
  const Row rows[] = {
      {104, -250, 5, u"C:\\early.exe", {"-250", "!", "early.exe", "104", "0", "5"}},
      {100, 2000, 30, u"C:\\Windows\\System32\\smss.exe", {"2000", "smss.exe", "100", "0", "30"}},
      {116, 7000, -1, u"C:\\Windows\\explorer.exe", {"7000", "explorer.exe", "116", "0", "-1", "!"}},
      {112, 60000, -5, u"C:\\late.exe", {"60000", "late.exe", "112", "0", "-5", "!"}},
      {108, 61000, 12, u"C:\\Windows\\explorer.exe", {"61000", "!", "explorer.exe", "108", "0", "12"}},
  };
  for (const Row& row : rows) {
    report::ReportRecord r;
    r.processId = row.pid;
    r.startTickMs = row.startMs;
    r.cpuTimeMs = row.cpuMs;
    r.imagePath = row.image;
    report.records.push_back(r);
  }
  report.header.recordCount = static_cast<uint32_t>(report.records.size());
  const std::string text = ShowText(report);
  const auto table = Table(text);
  ASSERT_EQ(table.size(), std::size(rows) + 1);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].pid);
    const auto words = Words(table[i + 1]);  // start order, as listed above
    ASSERT_GE(words.size(), rows[i].shown.size());
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(rows[i].shown.size())),
              rows[i].shown);
  }
  EXPECT_NE(text.find("! 1 record with a negative start tick: that start cannot be right"), std::string::npos) << text;
  EXPECT_NE(text.find("! 1 record with a start after the collection: that start cannot be right"), std::string::npos);
  EXPECT_NE(text.find("! 2 records with a negative CPU time: that time cannot be right"), std::string::npos);
  const BootLandmarks marks = FindBootLandmarks(BootModel(report));
  EXPECT_EQ(marks.landmarks[kExplorerLandmark].startMs, 7000);  // not the start after the collection
  EXPECT_EQ(marks.lastStart.startMs, 60000);
}

TEST(ShowCommand, TextsAreEscapedAndCutToTheScreenWidth) {
  const std::string text = ShowText(LoadFixture("stages.dat"));
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_NE(text.find("caf\xC3\xA9.exe \xEF\xBF\xBD \\u001b[31mred\\u001b[0m\\u0009x \xF0\x9F\x98\x80"),
            std::string::npos);
  for (const char* fixture : {"boot_300.dat", "wide_text.dat"}) {
    for (size_t width : {20, 40, 80}) {
      SCOPED_TRACE(std::string(fixture) + " at " + std::to_string(width));
      ShowOptions narrow;
      narrow.width = width;
      for (const auto& line : Lines(ShowText(LoadFixture(fixture), narrow))) EXPECT_LE(DisplayWidth(line), width) << line;
    }
  }
  // At 80 columns the start and the image name stay whole.
  ShowOptions eighty;
  eighty.width = 80;
  const auto rows = Table(ShowText(LoadFixture("boot_300.dat"), eighty));
  const report::Report boot = LoadFixture("boot_300.dat");
  ASSERT_EQ(rows.size(), 301u);
  for (size_t i = 0; i < 300; ++i) {
    const auto words = Words(rows[i + 1]);
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[1], ImageName(boot.records[i])) << rows[i + 1];
  }
}

// Columns line up on the screen, whatever the texts: every row's PID ends at
// the same screen column, and so does its WRITE cell.
TEST(ShowCommand, ColumnsAlignWithWideCombiningAndEmojiText) {
  const report::Report r = LoadFixture("wide_text.dat");
  const auto rows = Table(ShowText(r));
  ASSERT_EQ(rows.size(), r.records.size() + 1);
  std::optional<size_t> pidEnd, writeEnd;
  for (size_t i = 0; i < r.records.size(); ++i) {
    const std::string& row = rows[i + 1];
    SCOPED_TRACE(row);
    const std::string image = ImageName(r.records[i]);
    const size_t imageAt = row.find(image);
    ASSERT_NE(imageAt, std::string::npos);
    const std::string pid = " " + std::to_string(r.records[i].processId) + "  ";
    const size_t pidAt = row.find(pid, imageAt + image.size());
    ASSERT_NE(pidAt, std::string::npos);
    const size_t end = DisplayWidth(row.substr(0, pidAt + pid.size() - 2));
    EXPECT_EQ(end, pidEnd.value_or(end));
    pidEnd = end;
    const size_t kib = row.find(" KiB");
    ASSERT_NE(kib, std::string::npos);
    const size_t write = DisplayWidth(row.substr(0, kib + 4));
    EXPECT_EQ(write, writeEnd.value_or(write));
    writeEnd = write;
  }
  // The title line too.
  EXPECT_EQ(DisplayWidth(rows[0].substr(0, rows[0].find("PID") + 3)), pidEnd);
}

TEST(ShowCommand, SortTopAndGrepInAnyCaseAndScript) {
  const report::Report boot = LoadFixture("boot_300.dat");
  ShowOptions byCpu;
  byCpu.sort = SortKey::kCpu;
  byCpu.top = 5;
  const auto rows = Table(ShowText(boot, byCpu));
  ASSERT_EQ(rows.size(), 6u);
  std::vector<int64_t> cpus;
  for (const auto& r : boot.records) cpus.push_back(r.cpuTimeMs);
  std::sort(cpus.rbegin(), cpus.rend());
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Words(rows[i + 1])[4], std::to_string(cpus[i])) << rows[i + 1];

  ShowOptions grep;
  grep.grep = "SVCHOST.EXE -k netsvcs";
  const std::string text = ShowText(boot, grep);
  size_t expected = 0;
  for (const auto& r : boot.records)
    if (std::u16string_view(r.commandLine).find(u"svchost.exe -k netsvcs") != std::u16string_view::npos) ++expected;
  ASSERT_GT(expected, 0u);
  EXPECT_EQ(Table(text).size(), expected + 1);
  EXPECT_NE(text.find(std::to_string(expected) + " of 300 records shown"), std::string::npos);

  const report::Report wide = LoadFixture("wide_text.dat");
  const std::pair<const char*, const char*> searches[] = {
      {"\xCF\x89mega", "\xCE\xA9MEGA.EXE"},      // ωmega finds ΩMEGA
      {"STRASSE", "\xCE\xA9MEGA.EXE"},            // straße in its command line
      {"CAF\xC3\x89", "cafe\xCC\x81.exe"},        // composed É finds decomposed é
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
  };
  for (const auto& [needle, image] : searches) {
    SCOPED_TRACE(needle);
    ShowOptions o;
    o.grep = needle;
    const auto found = Table(ShowText(wide, o));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(found[1].find(image), std::string::npos) << found[1];
  }

  ShowOptions byRead;
  byRead.sort = SortKey::kRead;
  const auto stageRows = Table(ShowText(LoadFixture("stages.dat"), byRead));
  ASSERT_EQ(stageRows.size(), 14u);
  // Records without counters come last, not as zero.
  for (size_t i = 11; i < 14; ++i) EXPECT_NE(stageRows[i].find("n/a"), std::string::npos) << stageRows[i];
}

}  // namespace
}  // namespace psp::tool

#include "tools/psp_report/commands/tree_command.h"

namespace psp::tool {
namespace {

// One 254-character name takes at most a text column's width: the columns
// after it stay on a 160-column screen, in show and in tree.
TEST(ShowCommand, ALongNameLeavesTheOtherColumnsOnScreen) {
  report::Report r = LoadFixture("boot_a.dat");
  r.records[5].imagePath = u"C:\\" + std::u16string(250, u'w');
  std::ostringstream show, tree;
  Show(r, {SortKey::kStart, 0, "", 160}, show);
  Tree(r, {160, ""}, tree);
  for (const std::string& text : {show.str(), tree.str()}) {
    SCOPED_TRACE(text);
    const std::vector<std::string> lines = Lines(text);
    const auto title = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind("START ms", 0) == 0; });
    ASSERT_NE(title, lines.end());
    EXPECT_NE(title->find("COMMAND LINE"), std::string::npos);
    const auto longRow = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.find("wwww~") != std::string::npos; });
    ASSERT_NE(longRow, lines.end());
    EXPECT_NE(longRow->find("svchost.exe -k"), std::string::npos);  // its command line still shows
  }
}

}  // namespace
}  // namespace psp::tool
