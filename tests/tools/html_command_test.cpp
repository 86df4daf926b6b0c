// "html": the data block of a page, and which page the command line makes.
// What the pages do in a browser is tested in browser/ by headless Chromium.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "tests/tools/fleet_reports.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/render/page_output.h"

namespace psp::test {
namespace {

using tool::ScriptSafeJson;

TEST(ScriptSafeJson, LeavesNothingThatEndsTheElementOrALine) {
  struct Case {
    const char* name;
    std::string json;
    std::string want;
  };
  const Case cases[] = {
      {"end tag", R"(["</script>"])", R"(["\u003c/script\u003e"])"},
      {"comment", R"(["<!--<script>"])", R"(["\u003c!--\u003cscript\u003e"])"},
      {"ampersand", R"(["&lt;"])", R"(["\u0026lt;"])"},
      {"line separators", "[\"a\xE2\x80\xA8" "b\xE2\x80\xA9\"]", R"(["a\u2028b\u2029"])"},
      {"other text as it is", "[\"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 \\\"q\\\"\"]",
       "[\"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 \\\"q\\\"\"]"},
      {"a cut sequence at the end", "[\"\xE2\x80", "[\"\xE2\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScriptSafeJson(c.json), c.want);
  }
}

TEST(ScriptSafeJson, ReadsBackAsTheSameData) {
  const nlohmann::json data = {{"image", "<img src=x onerror=\"alert(1)\">"},
                               {"command", "a.exe </script><!-- \xE2\x80\xA8 & \\ 'q'"}};
  EXPECT_EQ(nlohmann::json::parse(ScriptSafeJson(data.dump())), data);
}

// Written in pieces, a page's data is escaped as one text would be, whichever
// piece a separator or markup falls across.
TEST(WritePage, EscapesDataOfManyPiecesAsOneText) {
  const tool::PageText page{"<head>", "<tail>"};
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "\xE2\x80\xA8<\xF0\x9F\x98\x80\xE2\x80\xA9&";  // 13 bytes
  // Every shift puts the pieces' ends at other bytes of the text.
  for (size_t shift = 0; shift < 13; ++shift) {
    SCOPED_TRACE(shift);
    const nlohmann::json data = {std::string(shift, 'x') + text, text};
    std::ostringstream out;
    tool::WritePage(page, data, out);
    EXPECT_TRUE(out.str() == "<head>" + ScriptSafeJson(data.dump()) + "<tail>");
  }
}

// The JSON between the data block's tags, and how many <script elements the page has.
struct PageParts {
  nlohmann::json data;
  size_t scripts = 0;
};

PageParts Parts(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"psp-data\">";
  const size_t begin = page.find(open);
  EXPECT_NE(begin, std::string::npos);
  const size_t from = begin + open.size();
  const size_t end = page.find("</script>", from);
  PageParts parts;
  const std::string block = page.substr(from, end - from);
  EXPECT_EQ(block.find('<'), std::string::npos);
  parts.data = nlohmann::json::parse(block);
  for (size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++parts.scripts;
  return parts;
}

TEST(HtmlCommand, OneFileGetsItsPageAndFoldersOrSeveralTheFleets) {
  TempDir dir;
  const std::string boot = FixturePath("boot_a.dat");
  {
    const ToolRun run = RunTool({"html", FixturePath("stages.dat")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const PageParts page = Parts(run.out);
    EXPECT_EQ(page.scripts, 2u);
    // Each record as the JSON Lines export writes it, and what the page shows of it.
    const nlohmann::json records = RowObjects(page.data["records"]);
    const std::vector<std::string> lines = Lines(RunTool({"json", FixturePath("stages.dat")}).out);
    ASSERT_EQ(records.size(), lines.size());
    ASSERT_EQ(records.size(), LoadFixture("stages.dat").records.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(i);
      // (Texts are the same made printable, as the page shows them.)
      const nlohmann::json exported = nlohmann::json::parse(lines[i]);
      size_t figures = 0;
      for (const auto& [key, value] : records[i].items()) {
        if (!exported.contains(key) || exported[key].is_string()) continue;
        ++figures;
        EXPECT_EQ(value, exported[key]) << key;
      }
      EXPECT_GE(figures, 12u);
    }
    EXPECT_TRUE(page.data["timeline"]["orders"].contains("tree"));
  }
  struct Case {
    const char* name;
    std::vector<std::string> inputs;
    size_t reports;
  };
  size_t fixtures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PSP_TOOL_FIXTURES))
    fixtures += entry.path().extension() == ".dat";
  ASSERT_GT(fixtures, 2u);
  const Case fleets[] = {
      {"a folder", {std::string(PSP_TOOL_FIXTURES)}, fixtures},
      {"two files", {boot, FixturePath("boot_b.dat")}, 2},
      {"the same file twice", {boot, boot}, 2},
  };
  for (const Case& c : fleets) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"html"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    args.insert(args.end(), {"-o", dir / "fleet.html"});
    const ToolRun run = RunTool(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const PageParts page = Parts(ReadText(dir / "fleet.html"));
    EXPECT_EQ(page.data["reports"]["rows"].size(), c.reports);
    EXPECT_FALSE(page.data.contains("records"));
  }
}

TEST(HtmlCommand, FaultsAreNamedAndTheValidReportsStillShown) {
  TempDir dir;
  WriteBytes(dir / "bad.dat", {1, 2, 3});
  const std::string boot = FixturePath("boot_a.dat");
  {
    const ToolRun run = RunTool({"html", dir / "bad.dat", "-o", dir / "page.html"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("bad.dat: truncated header"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "page.html"));
  }
  {
    const ToolRun run = RunTool({"html", boot, dir / "bad.dat", "-o", dir / "fleet.html"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("bad.dat: truncated header"), std::string::npos) << run.err;
    EXPECT_EQ(Parts(ReadText(dir / "fleet.html")).data["reports"]["rows"].size(), 1u);
  }
  {
    const ToolRun run = RunTool({"html", boot, "-o", dir / "no/such/folder/page.html"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("page.html: cannot write: No such file or directory"), std::string::npos) << run.err;
  }
  {
    // A fleet's page into a folder that is not there: no folder is made for it.
    const ToolRun run = RunTool({"html", boot, boot, "-o", dir / "no/such/folder/fleet.html"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("fleet_reports: cannot be created"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
  }
  {
    // The pages' folder's name taken by a file: the fleet's page is written, without links.
    WriteBytes(dir / "taken_reports", {1});
    const ToolRun run = RunTool({"html", boot, boot, "-o", dir / "taken.html"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("taken_reports: cannot be created"), std::string::npos) << run.err;
    const PageParts page = Parts(ReadText(dir / "taken.html"));
    ASSERT_EQ(page.data["reports"]["rows"].size(), 2u);
    EXPECT_TRUE(RowObjects(page.data["reports"])[0]["page"].is_null());
  }
}

TEST(HtmlCommand, TheFleetsPageCountsEveryFileAndLinksEachReportsOwnPage) {
  TempDir dir;
  WriteBytes(dir / "bad.dat", {1, 2, 3});
  const std::string a = FixturePath("boot_a.dat"), b = FixturePath("boot_b.dat");
  const ToolRun run = RunTool({"html", a, dir / "bad.dat", b, dir / "missing.dat", "-o", dir / "fleet.html"});
  EXPECT_EQ(run.exitCode, 2);
  const PageParts page = Parts(ReadText(dir / "fleet.html"));
  EXPECT_EQ(page.data["files"], 4);
  // Each unreadable file with the terminal's line after "FILE: ".
  ASSERT_EQ(page.data["unreadable"].size(), 2u);
  for (const auto& u : page.data["unreadable"]) {
    const std::string line = u["file"].get<std::string>() + ": " + u["reason"].get<std::string>() + "\n";
    EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
  }
  // The pages are named by the file's place among those given.
  const std::pair<std::string, const char*> want[] = {{a, "fleet_reports/1.html"}, {b, "fleet_reports/3.html"}};
  ASSERT_EQ(page.data["reports"]["rows"].size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(want[i].second);
    EXPECT_EQ(RowObjects(page.data["reports"])[i]["page"], want[i].second);
    // The page of html FILE, with a way back to the fleet's.
    const nlohmann::json own = Parts(ReadText(dir / want[i].second)).data;
    nlohmann::json alone = Parts(RunTool({"html", want[i].first}).out).data;
    EXPECT_TRUE(alone["fleetPage"].is_null());
    alone["fleetPage"] = "../fleet.html";
    EXPECT_EQ(own, alone);
  }
  // On standard output there is nowhere to put them.
  EXPECT_TRUE(RowObjects(Parts(RunTool({"html", a, b}).out).data["reports"])[0]["page"].is_null());
}

// However many reports, no more pages than --report-pages, for the reports
// SlowestReports names; none with 0.
TEST(HtmlCommand, WritesThePagesOfTheSlowestReportsUpToTheirBound) {
  TempDir dir;
  FleetPlan plan;
  plan.machines = 40;
  plan.awkward = false;  // every report has its landmarks
  WriteFleet(plan, dir / "fleet");
  const struct {
    const char* bound;
    size_t pages;
  } cases[] = {{nullptr, 40}, {"7", 7}, {"0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound ? c.bound : "default");
    std::filesystem::remove_all(dir / "fleet_reports");
    std::vector<std::string> args = {"html", dir / "fleet", "-o", dir / "fleet.html"};
    if (c.bound) args.insert(args.end(), {"--report-pages", c.bound});
    EXPECT_EQ(RunTool(args).exitCode, 0);
    const nlohmann::json reports = RowObjects(Parts(ReadText(dir / "fleet.html")).data["reports"]);
    size_t linked = 0;
    for (const auto& r : reports) {
      if (r["page"].is_null()) continue;
      ++linked;
      EXPECT_TRUE(std::filesystem::exists(dir / r["page"].get<std::string>())) << r["page"];
    }
    EXPECT_EQ(linked, c.pages);
    const size_t files = std::filesystem::exists(dir / "fleet_reports")
        ? static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir / "fleet_reports"), {}))
        : 0;
    EXPECT_EQ(files, c.pages);
  }
}

}  // namespace
}  // namespace psp::test
