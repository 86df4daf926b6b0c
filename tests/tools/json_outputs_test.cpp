// The --json of show, tree, chain and diff: one document each, records and
// reports under the exports' own column names.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

#include "tests/tools/tool_test_support.h"

namespace psp::test {
namespace {

using nlohmann::json;

TEST(JsonOutputs, EachCommandGivesOneDocumentInTheExportsNames) {
  const std::string a = FixturePath("boot_a.dat"), b = FixturePath("boot_b.dat");
  // The export's own rows, for their names and values.
  std::vector<json> exportedRecords;
  for (const std::string& line : Lines(RunTool({"json", a}).out)) exportedRecords.push_back(json::parse(line));
  const json exportedReport = json::parse(Lines(RunTool({"json", "--table", "reports", a}).out).front());

  const json show = ToolJson({"show", "--json", "--sort", "cpu", "--top", "2", a});
  EXPECT_EQ(show["report"], exportedReport);
  ASSERT_EQ(show["records"].size(), 2u);
  // Every field of a record is the export's, with the export's value.
  for (const json& record : show["records"])
    for (const auto& [key, value] : record.items()) EXPECT_EQ(exportedRecords.at(record["record"]).at(key), value) << key;
  EXPECT_EQ(show["records"][0]["imageName"], "explorer.exe");
  EXPECT_EQ(show["records"][0]["cpuTimeMs"], 2200);

  const json tree = ToolJson({"tree", "--json", "--grep", "netsvcs", a});
  ASSERT_EQ(tree["rows"].size(), 3u);
  EXPECT_EQ(tree["rows"][2]["depth"], 2);
  EXPECT_EQ(tree["rows"][2]["matched"], true);
  EXPECT_EQ(tree["rows"][0]["matched"], false);
  EXPECT_EQ(tree["rows"][0]["imageName"], "wininit.exe");

  const json chain = ToolJson({"chain", "--json", FixturePath("boot_300.dat"), "explorer"});
  ASSERT_EQ(chain["steps"].size(), 5u);
  EXPECT_TRUE(chain["steps"][0]["gapMs"].is_null());
  EXPECT_EQ(chain["steps"][4]["imageName"], "explorer.exe");
  EXPECT_EQ(chain["steps"][4]["gapMs"], 574);

  const json diff = ToolJson({"diff", "--json", a, b});
  ASSERT_EQ(diff["added"].size(), 1u);
  EXPECT_EQ(diff["added"][0]["imageName"], "indexer.exe");
  EXPECT_EQ(diff["added"][0]["cpuTimeMs"], 5000);
  EXPECT_EQ(diff["gone"][0]["cpuTimeMs"], 120);
  EXPECT_EQ(diff["changed"].size(), 4u);
  EXPECT_EQ(diff["changed"][0]["startTickMsChange"], 1000);
  std::set<std::string> columns;
  for (const json& f : diff["figures"]) columns.insert(f["column"].get<std::string>());
  for (const char* c : {"smssStartMs", "explorerStartMs", "lastStartMs", "recordCount", "failedRecords"}) {
    EXPECT_TRUE(columns.count(c)) << c;
    EXPECT_TRUE(exportedReport.contains(c)) << c;
  }
}

}  // namespace
}  // namespace psp::test
