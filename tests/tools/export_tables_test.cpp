// The two export tables in both formats: one column list, the same values,
// null for what is absent, and what the reports table says of each file.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "tests/tools/fixture_reports.h"
#include "tests/tools/fleet_reports.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/commands/export_command.h"
#include "tools/psp_report/model/upload_copy_name.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

using test::Lines;
using test::LoadFixture;

const std::string kId = "0123456789abcdef0123456789abcdef00020011";

TEST(UploadCopyName, IdentifierAndNumberOnlyFromACopysName) {
  struct Case {
    std::string path;
    bool matches;
    uint32_t number;
  } cases[] = {
      {"proc_startup_perf_" + kId + "_1.dat", true, 1},
      {"uploads/2026/proc_startup_perf_" + kId + "_0.dat", true, 0},
      {"C:\\Tovin\\Temp\\proc_startup_perf_" + kId + "_12.DAT", true, 12},
      {"proc_startup_perf_" + kId + "_4294967295.dat", true, 4294967295u},
      {"proc_startup_perf_" + kId + "_4294967296.dat", false, 0},
      {"proc_startup_perf_" + kId + "_01.dat", false, 0},
      {"proc_startup_perf_" + kId + "_-1.dat", false, 0},
      {"proc_startup_perf_" + kId + "_.dat", false, 0},
      {"proc_startup_perf_" + kId + "_1.dat.bak", false, 0},
      {"proc_startup_perf_" + kId.substr(1) + "_1.dat", false, 0},
      {"proc_startup_perf_0123456789ABCDEF0123456789abcdef00020011_1.dat", false, 0},
      {"proc_startup_perf_" + kId + "x_1.dat", false, 0},
      {"proc_startup_perf.dat", false, 0},
      {"proc_startup_perf_" + kId + "_1.dat/", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto parsed = ParseUploadCopyName(c.path);
    ASSERT_EQ(parsed.has_value(), c.matches);
    if (!parsed) continue;
    EXPECT_EQ(parsed->machineId, kId);
    EXPECT_EQ(parsed->uploadNumber, c.number);
  }
}

std::string Export(ExportTable table, ExportFormat format, const std::vector<test::NamedReport>& reports) {
  std::ostringstream out;
  TableExport exporter(table, format, out);
  for (const auto& r : reports) exporter.Add(r.fileName, r.report);
  exporter.Finish();
  return out.str();
}

// A CSV field: its text, and whether it was empty and unquoted (null).
struct CsvField {
  std::string text;
  bool null = false;
};
std::vector<CsvField> SplitCsv(const std::string& line) {
  std::vector<CsvField> out;
  for (size_t i = 0;;) {
    CsvField f;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          f.text.push_back('"');
          ++i;
        } else if (line[i] == '"') {
          ++i;
          break;
        } else {
          f.text.push_back(line[i]);
        }
      }
    } else {
      const size_t end = std::min(line.find(',', i), line.size());
      f.text = line.substr(i, end - i);
      f.null = f.text.empty();
      i = end;
    }
    out.push_back(f);
    if (i >= line.size()) break;
    ++i;  // the comma; a line that ends in one ends in an empty field
  }
  return out;
}

// What the CSV shows for a JSON value: control characters written out.
// A value as CSV holds it: texts as stored, the same as in JSON.
std::string CsvFormOf(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

std::vector<test::NamedReport> Inputs() {
  std::vector<test::NamedReport> in;
  for (const char* name : {"stages.dat", "empty.dat", "boot_a.dat"}) in.push_back({name, LoadFixture(name)});
  test::FleetPlan plan;
  plan.machines = 40;
  for (auto& f : test::MakeFleet(plan)) in.push_back({"uploads/" + f.fileName, std::move(f.report)});
  return in;
}

TEST(ExportTables, BothFormatsHaveTheSchemasColumnsAndTheSameValues) {
  const auto inputs = Inputs();
  const std::string schema = SchemaSql();
  for (const ExportTable table : {ExportTable::kRecords, ExportTable::kReports}) {
    const bool records = table == ExportTable::kRecords;
    SCOPED_TRACE(records ? "records" : "reports");
    // The schema's column names, in order.
    const std::string create = std::string("CREATE TABLE ") + (records ? "records" : "reports") + " (\n";
    const size_t at = schema.find(create);
    ASSERT_NE(at, std::string::npos) << schema;
    std::vector<std::string> columns;
    std::istringstream body(schema.substr(at + create.size(), schema.find(");", at) - at - create.size()));
    for (std::string name, type; body >> name >> type;) columns.push_back(name);

    const auto json = Lines(Export(table, ExportFormat::kJson, inputs));
    const auto csv = Lines(Export(table, ExportFormat::kCsv, inputs));
    ASSERT_EQ(csv.size(), json.size() + 1);
    std::string header;
    for (const auto& c : columns) header += (header.empty() ? "" : ",") + c;
    EXPECT_EQ(csv[0], header);
    size_t rows = 0;
    for (const auto& r : inputs) rows += records ? r.report.records.size() : 1;
    ASSERT_EQ(json.size(), rows);
    for (size_t i = 0; i < json.size(); ++i) {
      const auto object = nlohmann::ordered_json::parse(json[i]);
      const auto fields = SplitCsv(csv[i + 1]);
      ASSERT_EQ(object.size(), columns.size()) << json[i];
      ASSERT_EQ(fields.size(), columns.size()) << csv[i + 1];
      size_t k = 0;
      for (const auto& [key, value] : object.items()) {
        SCOPED_TRACE(json[i].substr(0, 120) + " / " + key);
        EXPECT_EQ(key, columns[k]);
        EXPECT_EQ(fields[k].null, value.is_null());
        if (!value.is_null()) {
          EXPECT_EQ(fields[k].text, CsvFormOf(value));
        }
        ++k;
      }
    }
  }
}

TEST(ExportTables, AReportsRowForEveryFileWithItsMachineBootAndLandmarks) {
  const std::string id = "0a1b2c3d4e5f60718293a4b5c6d7e8f900020011";
  std::vector<test::NamedReport> inputs = {{"in/proc_startup_perf_" + id + "_1.dat", LoadFixture("boot_a.dat")},
                                           {"in/empty.dat", LoadFixture("empty.dat")},
                                           {"in/stages.dat", LoadFixture("stages.dat")}};
  report::Report clockless = LoadFixture("empty.dat");
  clockless.header.collectTime = 0;
  inputs.push_back({"in/clockless.dat", clockless});
  report::Report early = LoadFixture("empty.dat");
  early.header.collectTime = 1000 * 10000;  // one second after 1601, with 61 s of uptime
  inputs.push_back({"in/early.dat", early});
  const auto lines = Lines(Export(ExportTable::kReports, ExportFormat::kJson, inputs));
  ASSERT_EQ(lines.size(), inputs.size());
  const auto a = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(a["machineId"], id);
  EXPECT_EQ(a["uploadNumber"], 1);
  EXPECT_EQ(a["bootTimeUtc"], "2026-12-23T05:58:30.000Z");
  EXPECT_EQ(a["collectTickMs"], 90000);
  EXPECT_EQ(a["recordCount"], 9);
  EXPECT_EQ(a["failedRecords"], 0);
  const std::map<std::string, std::optional<int>> landmarks = {
      {"smssStartMs", 400},        {"csrssStartMs", 2100},          {"wininitStartMs", 2500},
      {"servicesStartMs", 3000},   {"lsassStartMs", std::nullopt},  {"winlogonStartMs", std::nullopt},
      {"userinitStartMs", std::nullopt}, {"explorerStartMs", 15000}, {"lastStartMs", 15000}};
  for (const auto& [column, value] : landmarks) {
    SCOPED_TRACE(column);
    if (value) {
      EXPECT_EQ(a[column], *value);
    } else {
      EXPECT_TRUE(a[column].is_null());
    }
  }
  // A failed collection still has its row, with its error and nothing else to say.
  const auto empty = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(empty["collectError"], 24);
  EXPECT_EQ(empty["recordCount"], 0);
  EXPECT_TRUE(empty["machineId"].is_null());
  EXPECT_TRUE(empty["uploadNumber"].is_null());
  EXPECT_TRUE(empty["lastStartMs"].is_null());
  const auto stages = nlohmann::json::parse(lines[2]);
  EXPECT_EQ(stages["failedRecords"], 5);
  EXPECT_TRUE(stages["smssStartMs"].is_null());  // early.exe's -250 does not count, nor unopened ones
  EXPECT_EQ(stages["lastStartMs"], 9500);
  for (size_t i : {3, 4}) {
    const auto j = nlohmann::json::parse(lines[i]);
    EXPECT_TRUE(j["bootTimeUtc"].is_null()) << lines[i];
  }
}

TEST(ExportTables, CommandLinesAreAsStoredTrailingSpaceIncluded) {
  test::FleetPlan plan;
  plan.machines = 4;
  std::vector<test::NamedReport> inputs;
  for (auto& f : test::MakeFleet(plan)) inputs.push_back({f.fileName, std::move(f.report)});
  size_t trailing = 0;
  for (const auto& line : Lines(Export(ExportTable::kRecords, ExportFormat::kJson, inputs))) {
    const auto j = nlohmann::json::parse(line);
    if (j["serviceStartTime"] == 0 || j["imageName"] != "wininit.exe") continue;
    EXPECT_EQ(j["commandLine"], "C:\\Windows\\System32\\wininit.exe ");
    ++trailing;
  }
  EXPECT_GT(trailing, 0u);
}

// Plain runs are copied many code units at a time: each kind of character
// that ends one, at every place in texts of every length up to a few such
// runs, reads back as stored from both formats.
TEST(ExportTables, TextsReadBackAsStoredWhereverTheirSpecialCharactersStand) {
  const std::u16string specials[] = {u"\"", u"\\", u"\n", u"\x01", u"\x7f", u"\u00e9", u"\u4e2d", u"\U0001F600",
                                     u"\xD800", u","};
  report::Report report = LoadFixture("boot_a.dat");
  report.records.resize(1);
  std::vector<std::u16string> texts;
  for (const std::u16string& special : specials)
    for (size_t length = 0; length <= 20; ++length)
      for (size_t at = 0; at <= length; ++at) {
        std::u16string text(length, u'a');
        for (size_t k = 0; k < length; ++k) text[k] = static_cast<char16_t>(u'a' + k % 26);
        texts.push_back(text.insert(at, special));
      }
  report.records.resize(texts.size(), report.records[0]);
  for (size_t i = 0; i < texts.size(); ++i) report.records[i].commandLine = texts[i];
  report.header.recordCount = static_cast<uint16_t>(texts.size());
  const std::vector<test::NamedReport> inputs{{"texts.dat", report}};
  const std::vector<std::string> json = Lines(Export(ExportTable::kRecords, ExportFormat::kJson, inputs));
  const std::string csv = Export(ExportTable::kRecords, ExportFormat::kCsv, inputs);
  ASSERT_EQ(json.size(), texts.size());
  // CSV records may hold line breaks: the fields are read from the whole,
  // each record's line break read as the separator its last quote ends at.
  const std::vector<CsvField> fields = SplitCsv(csv.substr(csv.find('\n') + 1));
  const size_t columns = SplitCsv(csv.substr(0, csv.find('\n'))).size();
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string expected = ToUtf8(texts[i]);
    EXPECT_EQ(nlohmann::json::parse(json[i])["commandLine"], expected);
    ASSERT_GT(fields.size(), (i + 1) * columns - 1);
    EXPECT_EQ(fields[(i + 1) * columns - 1].text, expected);
  }
}

TEST(ExportCommand, TheCommandLineWritesTheTableAskedFor) {
  const auto reports = test::RunTool({"json", "--table", "reports", test::FixturePath("empty.dat")});
  EXPECT_EQ(reports.exitCode, 0) << reports.err;
  EXPECT_EQ(Lines(reports.out).size(), 1u);
  EXPECT_NE(reports.out.find("\"collectError\":24"), std::string::npos);
  const auto records = test::RunTool({"csv", test::FixturePath("empty.dat")});
  EXPECT_EQ(Lines(records.out).size(), 1u);  // the header line alone
  const auto wrong = test::RunTool({"csv", "--table", "machines", test::FixturePath("empty.dat")});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.err.find("records, reports"), std::string::npos) << wrong.err;
  const auto schema = test::RunTool({"schema"});
  EXPECT_EQ(schema.out, SchemaSql());
}

}  // namespace
}  // namespace psp::tool
