// "plot": the SVG of a timeline, on the fixtures and the real-run reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/commands/plot_command.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/render/timeline_svg.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

using test::LoadFixture;

std::string PlotText(const report::Report& r, const TimelineOptions& options = {}) {
  std::ostringstream out;
  Plot(r, {"tests/report.dat", options}, out);
  return out.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::vector<std::pair<std::string, report::Report>> AllReports() {
  std::vector<std::pair<std::string, report::Report>> all;
  for (const char* name : {"boot_300.dat", "boot_a.dat", "stages.dat", "empty.dat"})
    all.emplace_back(name, LoadFixture(name));
  for (const auto& entry : std::filesystem::directory_iterator(test::FixturePath("real_runs"))) {
    const std::string name = entry.path().filename().string();
    all.emplace_back(name, LoadFixture("real_runs/" + name));
  }
  return all;
}

TEST(Plot, EverySvgParsesAndDrawsEveryProcessWithAStart) {
  test::TempDir dir;
  TimelineOptions tree;
  tree.order = TimelineOrder::kTree;
  TimelineOptions expand;
  expand.expand = true;
  for (const auto& [name, r] : AllReports()) {
    for (const TimelineOptions& options : {TimelineOptions{}, tree, expand}) {
      SCOPED_TRACE(name + (options.expand ? " expanded" : "") + (options.order == TimelineOrder::kTree ? " tree" : ""));
      const std::string svg = PlotText(r, options);
      const std::string path = dir / "plot.svg";
      std::ofstream(path) << svg;
      EXPECT_TRUE(test::IsWellFormedXml(path));
      const Timeline t = BuildTimeline(BootModel(r), options);
      EXPECT_EQ(Count(svg, "<g><title>"), t.rows.size());
      size_t drawable = 0;
      for (const auto& rec : r.records)
        drawable += StartMs(rec) && StartCannotBeRight(rec, r.header.collectTickMs).empty() ? 1 : 0;
      EXPECT_EQ(t.shown, drawable);
      if (options.expand) {
        EXPECT_EQ(t.rows.size(), drawable);
      }
    }
  }
}

TEST(Plot, TheAxisRepeatsAtLeastEveryFortyRows) {
  for (const bool expand : {false, true}) {
    SCOPED_TRACE(expand);
    TimelineOptions options;
    options.expand = expand;
    const std::string svg = PlotText(LoadFixture("boot_300.dat"), options);
    // Walk the picture top to bottom: rows since the last axis labels.
    size_t run = 0, longest = 0, bands = 0;
    for (size_t at = 0;;) {
      const size_t row = svg.find("<g><title>", at), axis = svg.find("<g class=\"axis\"", at);
      if (row == std::string::npos && axis == std::string::npos) break;
      if (axis < row) {
        ++bands;
        run = 0;
        at = axis + 1;
      } else {
        longest = std::max(longest, ++run);
        at = row + 1;
      }
    }
    EXPECT_LE(longest, 40u);
    EXPECT_GE(bands, 2u + (expand ? 300u : 186u) / 40);
  }
}

TEST(Plot, TheLegendNamesOnlyWhatIsDrawn) {
  TimelineOptions collection;
  collection.until = TimeBound{true, 0};
  TimelineOptions grepTree;
  grepTree.grep = "child";
  grepTree.order = TimelineOrder::kTree;
  struct Case {
    const char* name;
    report::Report report;
    TimelineOptions options;
    bool notMeasured, collapsed, collectionLine, context, cut;
  } cases[] = {
      {"stages", LoadFixture("stages.dat"), {}, true, false, false, false, false},
      {"boot_300", LoadFixture("boot_300.dat"), {}, false, true, false, false, true},
      {"to the collection", LoadFixture("boot_a.dat"), collection, false, true, true, false, false},
      {"grep in a tree", LoadFixture("stages.dat"), grepTree, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string svg = PlotText(c.report, c.options);
    // The legend's words appear nowhere else.
    const std::string& legend = svg;
    EXPECT_TRUE(Has(legend, "start of a process"));
    EXPECT_EQ(Has(legend, "CPU time not measured"), c.notMeasured);
    EXPECT_EQ(Has(legend, "processes of one image and parent"), c.collapsed);
    EXPECT_EQ(Has(legend, "collection of the report"), c.collectionLine);
    EXPECT_EQ(Has(svg, "stroke-dasharray=\"4 3\""), c.collectionLine);
    EXPECT_EQ(Has(legend, "shown as the parent"), c.context);
    EXPECT_EQ(Has(legend, "running past the window"), c.cut);
    EXPECT_EQ(Has(svg, ">n/a</text>"), c.notMeasured);
  }
}

// The headline's moments cross the rows where they fall inside the window,
// in time order, the collector's apart.
TEST(Plot, TheHeadlinesMomentsAreMarked) {
  auto marks = [](const std::string& svg) {
    std::vector<std::string> keys;
    for (size_t at = svg.find("<g class=\"mark\"><title>"); at != std::string::npos;
         at = svg.find("<g class=\"mark\"><title>", at + 1)) {
      const size_t from = at + std::string("<g class=\"mark\"><title>").size();
      keys.push_back(svg.substr(from, svg.find(" at ", from) - from));
    }
    return keys;
  };
  const report::Report boot = LoadFixture("boot_300.dat");
  const std::string whole = PlotText(boot);
  EXPECT_EQ(marks(whole), (std::vector<std::string>{"desktop", "settled"}));
  EXPECT_TRUE(Has(whole, "<title>desktop at 6841 ms</title>"));
  EXPECT_TRUE(Has(whole, "the headline&apos;s moments: desktop, settled<"));
  TimelineOptions late;
  late.from = TimeBound{false, 40};
  EXPECT_EQ(marks(PlotText(boot, late)), (std::vector<std::string>{"settled"}));
  const std::string run = PlotText(LoadFixture("real_runs/enumeration.dat"));
  EXPECT_EQ(marks(run), (std::vector<std::string>{"desktop", "settled", "collector"}));
  EXPECT_TRUE(Has(run, "stroke-dasharray=\"2 2\"/><text"));
  EXPECT_TRUE(Has(run, "the headline&apos;s moments: desktop, settled, collector<"));
  TimelineOptions early;
  early.until = TimeBound{false, 5};
  const std::string before = PlotText(boot, early);
  EXPECT_TRUE(marks(before).empty());
  EXPECT_FALSE(Has(before, "the headline&apos;s moments"));
}

TEST(Plot, RecordsWithoutADrawableStartAreListedBelow) {
  const std::string svg = PlotText(LoadFixture("stages.dat"));
  EXPECT_TRUE(Has(svg, "Not drawn: 3 processes"));
  EXPECT_TRUE(Has(svg, "early.exe \u00b7 negative start tick (-250 ms) \u00b7 pid 910"));
  EXPECT_TRUE(Has(svg, "(no image) \u00b7 no start time: OpenProcess (5 access denied) \u00b7 pid 900"));
  // The negative start is nowhere on the axis: no row names it.
  EXPECT_FALSE(Has(svg, "<g><title>early.exe"));
  EXPECT_FALSE(Has(PlotText(LoadFixture("boot_a.dat")), "Not drawn"));
}

TEST(Plot, NothingToDrawIsSaidNotDrawn) {
  const std::string svg = PlotText(LoadFixture("empty.dat"));
  EXPECT_TRUE(Has(svg, ">no process drawn; collected 2026-12-23 06:00:00 UTC at uptime 00:01:01.000 (61.000 s); "
                       "collection error 24 bad length</text>"));
  EXPECT_FALSE(Has(svg, "class=\"axis\""));
  EXPECT_FALSE(Has(svg, "class=\"legend\""));
}

TEST(Plot, TheWindowOfARealRunIsItsStarts) {
  // Starts between 3275.3 s and 3276.6 s, collected at 3276.7 s: the axis
  // spans the starts, not the hour before them.
  for (const char* name : {"enumeration.dat", "service.dat"}) {
    SCOPED_TRACE(name);
    const report::Report r = LoadFixture(std::string("real_runs/") + name);
    const std::string svg = PlotText(r);
    EXPECT_TRUE(Has(svg, ">3275.4 s</text>"));
    EXPECT_FALSE(Has(svg, ">0 s</text>"));
    EXPECT_TRUE(Has(svg, "winedevice.exe \u00d72"));
  }
}

TEST(Plot, HoverTextsHoldTheWholeCommandLineEscaped) {
  const std::string svg = PlotText(LoadFixture("stages.dat"));
  EXPECT_TRUE(Has(svg, "\\u001b[31mred\\u001b[0m\\u0009x \xF0\x9F\x98\x80 &quot;q&quot;,&lt;&amp;&gt;"));
}

TEST(PlotCommandLine, BadWindowsAreRefusedWithAReason) {
  const std::string stages = test::FixturePath("stages.dat");  // collected at 3723.004 s
  struct Case {
    std::vector<std::string> options;
    const char* says;  // "" when accepted
  } cases[] = {
      {{"--until", "nan"}, "not a number of seconds"},
      {{"--until", "inf"}, "not a number of seconds"},
      {{"--until", "-5"}, "cannot be negative"},
      {{"--from", "-5"}, "cannot be negative"},
      {{"--from", "collection"}, "not a number of seconds"},
      {{"--until", "12s"}, "not a number of seconds"},
      {{"--until", "0"}, "would end at boot"},
      {{"--from", "10", "--until", "5"}, "--from 10 s must come before --until 5 s"},
      {{"--from", "7", "--until", "7"}, "must come before"},
      {{"--from", "4000", "--until", "collection"}, "must come before --until 3723.004 s (the collection)"},
      {{"--top", "x"}, "top"},
      {{"--min-cpu", "-3"}, "--min-cpu: Value -3 not in range 0 to 4294967295"},
      {{"--order", "size"}, "order"},
      {{"--from", "6", "--until", "9"}, ""},
      {{"--until", "collection", "--order", "tree", "--expand"}, ""},
      {{"--grep", "CHILD", "--min-cpu", "3", "--top", "1"}, ""},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    std::string line;
    for (const auto& o : c.options) line += o + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args{"plot", stages, "-o", dir / "p.svg"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const test::ToolRun run = test::RunTool(args);
    if (*c.says == 0) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_TRUE(test::IsWellFormedXml(dir / "p.svg"));
    } else {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_TRUE(Has(run.err, c.says)) << run.err;
      EXPECT_LT(run.err.size(), 300u) << run.err;
    }
  }
}

TEST(PlotCommandLine, OptionsReachThePicture) {
  const std::string boot = test::FixturePath("boot_300.dat");
  const std::string collapsed = test::RunTool({"plot", boot}).out;
  const std::string expanded = test::RunTool({"plot", boot, "--expand"}).out;
  EXPECT_TRUE(Has(collapsed, ">svchost.exe \u00d7"));
  EXPECT_FALSE(Has(expanded, "\u00d7"));
  EXPECT_TRUE(Has(expanded, ">-k netsvcs</text>"));
  const std::string grep = test::RunTool({"plot", boot, "--grep", "SVCHOST", "--expand", "--top", "3"}).out;
  EXPECT_EQ(Count(grep, "<g><title>svchost.exe"), 3u);
  EXPECT_EQ(Count(grep, ">svchost.exe</text>"), 3u);  // the widest name is not cut
  EXPECT_TRUE(Has(grep, "297 left out by --grep SVCHOST --top 3"));
  const std::string tree = test::RunTool({"plot", boot, "--order", "tree"}).out;
  EXPECT_TRUE(Has(tree, "as a tree"));
  const std::string late = test::RunTool({"plot", boot, "--from", "40", "--until", "collection"}).out;
  EXPECT_TRUE(Has(late, "started outside the window"));
  EXPECT_TRUE(Has(late, "collection of the report"));
}

TEST(Plot, XmlEscapeLeavesNothingXmlRefuses) {
  EXPECT_EQ(XmlEscape("a<b>&\"'"), "a&lt;b&gt;&amp;&quot;&apos;");
  EXPECT_EQ(XmlEscape("x\xEF\xBF\xBEy\xEF\xBF\xBFz"), "x\xEF\xBF\xBDy\xEF\xBF\xBDz");
  EXPECT_EQ(XmlEscape(std::string("a\x01" "b")), "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace psp::tool

namespace psp::tool {
namespace {

TEST(Plot, ACutNameKeepsItsCount) {
  report::Report r = LoadFixture("boot_a.dat");
  const report::ReportRecord parent = r.records[0];
  for (uint32_t k = 0; k < 12; ++k) {
    report::ReportRecord child = parent;
    child.processId = 5000 + 4 * k;
    child.parentProcessId = parent.processId;
    child.startTickMs = 5000 + static_cast<int32_t>(k);
    child.imagePath = u"C:\\Program Files\\A vendor with a long name\\" + std::u16string(80, u'n') + u".exe";
    child.commandLine = child.imagePath;
    r.records.push_back(child);
  }
  const std::string svg = PlotText(r);
  EXPECT_TRUE(Has(svg, "~ \u00d712</text>")) << svg.substr(0, 4000);
}

TEST(Utf8Text, FitKeepingSuffixCutsTheRest) {
  EXPECT_EQ(FitKeepingSuffix("abcdefgh \u00d712", " \u00d712", 8), "abc~ \u00d712");
  EXPECT_EQ(FitKeepingSuffix("abc \u00d712", " \u00d712", 8), "abc \u00d712");
  EXPECT_EQ(FitKeepingSuffix("abcdefgh \u00d712", " \u00d712", 4), "abc~");  // too narrow for the count
  EXPECT_EQ(FitKeepingSuffix("abcdefgh", "", 4), "abc~");
}

}  // namespace
}  // namespace psp::tool
