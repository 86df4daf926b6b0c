// One name per value: a value the exports name is named so, and holds the
// same, in every other output that has it: both tables in JSON and CSV,
// --json of boot, show and summary, the pages' data.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

#include "tests/tools/tool_test_support.h"

namespace psp::test {
namespace {

using nlohmann::json;

std::vector<std::string> CsvHeader(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  std::istringstream header(Lines(RunTool(args).out).front());
  for (std::string name; std::getline(header, name, ',');) names.push_back(name);
  return names;
}

// The value without the texts and kinds a page carries beside it ("p50Text"
// beside "p50", "collectErrorKind") and without the keys named in also.
json WithoutTexts(const json& v, const std::set<std::string>& also = {}) {
  if (v.is_array()) {
    json out = json::array();
    for (const json& x : v) out.push_back(WithoutTexts(x, also));
    return out;
  }
  if (!v.is_object()) return v;
  json out = json::object();
  for (const auto& [key, x] : v.items())
    if (!key.ends_with("Text") && !key.ends_with("Kind") && !also.contains(key)) out[key] = WithoutTexts(x, also);
  return out;
}

void CollectKeys(const json& v, std::set<std::string>& keys) {
  if (v.is_object())
    for (const auto& [key, x] : v.items()) keys.insert(key), CollectKeys(x, keys);
  if (v.is_array())
    for (const json& x : v) CollectKeys(x, keys);
}

TEST(ValueNames, TheHeadersColumnsAreNamedAndValuedAlikeEverywhere) {
  const std::string a = FixturePath("boot_a.dat");
  const json record = json::parse(Lines(RunTool({"json", a}).out).front());
  const json report = json::parse(Lines(RunTool({"json", "--table", "reports", a}).out).front());
  const json boot = ToolJson({"boot", "--json", a});
  const json show = ToolJson({"show", "--json", a})["report"];
  const json page = PageData(RunTool({"html", a}).out)["header"];
  const std::vector<std::string> header = {"file",          "machineId",   "uploadNumber", "formatVersion",
                                           "recordCount",   "collectError", "collectTickMs", "collectTime",
                                           "collectTimeUtc", "bootTimeUtc"};
  for (const auto& args : {std::vector<std::string>{"csv", a}, {"csv", "--table", "reports", a}}) {
    const std::vector<std::string> names = CsvHeader(args);
    ASSERT_GE(names.size(), header.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + header.size()), header) << args.size();
  }
  for (const std::string& name : header) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(record.contains(name));
    EXPECT_EQ(report.at(name), record[name]);
    EXPECT_EQ(boot.at(name), record[name]);
    EXPECT_EQ(show.at(name), record[name]);
    EXPECT_EQ(page.at(name), record[name]);
  }
}

TEST(ValueNames, FiguresOverManyReportsHaveOneShapeInEveryOutput) {
  const std::string a = FixturePath("boot_a.dat"), b = FixturePath("boot_b.dat"), empty = FixturePath("empty.dat");
  const json summary = ToolJson({"summary", "--json", a, b, empty});
  const json boot = ToolJson({"boot", "--json", a, b, empty});
  const json fleet = [&] {
    json data = PageData(RunTool({"html", a, b, empty}).out);
    if (data.is_object()) data["reports"] = RowObjects(data["reports"]);
    return data;
  }();
  ASSERT_TRUE(fleet.is_object());
  // summary's images are the fleet page's.
  ASSERT_EQ(fleet["images"].size(), summary["images"].size());
  for (size_t i = 0; i < summary["images"].size(); ++i)
    EXPECT_EQ(WithoutTexts(fleet["images"][i]), summary["images"][i]) << i;
  // boot's landmarks are the fleet page's, each a spread of its values.
  const json& landmarks = fleet["landmarks"];
  ASSERT_EQ(landmarks.size(), boot["landmarksMs"].size() + 1);
  for (size_t k = 0; k < landmarks.size(); ++k) {
    const json want = k < boot["landmarksMs"].size() ? WithoutTexts(boot["landmarksMs"][k], {"image"}) : boot["lastStartMs"];
    EXPECT_EQ(WithoutTexts(landmarks[k], {"name", "histogram"}), want) << k;
  }
  // The fleet page's rows are the reports table's.
  const std::vector<std::string> rows = Lines(RunTool({"json", "--table", "reports", a, b, empty}).out);
  ASSERT_EQ(fleet["reports"].size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(WithoutTexts(fleet["reports"][i], {"page"}), json::parse(rows[i])) << i;

  // No output keeps a second name for a value named above.
  std::set<std::string> keys;
  for (const json* doc : {&summary, &boot, &fleet}) CollectKeys(*doc, keys);
  CollectKeys(ToolJson({"boot", "--json", a}), keys);
  for (const char* old : {"uptimeMs", "processes", "median", "failed", "missing", "startP50", "cpuP90", "uptime"})
    EXPECT_FALSE(keys.contains(old)) << old;
}

}  // namespace
}  // namespace psp::test
