// The timeline model: window, rows, collapsing, labels, what stays apart.
#include "tools/psp_report/model/timeline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/report_records.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/distinct_arguments.h"

namespace psp::tool {
namespace {

using test::U;

report::ReportRecord Rec(uint32_t pid, uint32_t ppid, int32_t start, int64_t cpu, const std::string& image,
                         const std::string& command = "") {
  return test::Record(pid, ppid, start, cpu, U("C:\\Windows\\System32\\" + image),
                      U(command.empty() ? image : command));
}

report::Report Boot(std::vector<report::ReportRecord> records, uint64_t collectTickMs = 60000) {
  return test::ReportOf(std::move(records), collectTickMs);
}

TimeBound Bound(const std::string& text) {
  TimeBound b;
  EXPECT_EQ(ParseTimeBound(text, true, b), "") << text;
  return b;
}

// services.exe with four svchost.exe and an updater; an explorer elsewhere.
report::Report Services() {
  return Boot({
      Rec(600, 500, 3000, 900, "services.exe"),
      Rec(800, 600, 4000, 300, "svchost.exe", "C:\\Windows\\system32\\svchost.exe -k netsvcs -p"),
      Rec(810, 600, 4100, 40, "svchost.exe", "C:\\Windows\\system32\\svchost.exe -k LocalService -p"),
      Rec(820, 600, 4300, 10, "svchost.exe", "C:\\Windows\\system32\\svchost.exe -k LocalService -p -s Dhcp"),
      Rec(830, 600, 5000, 0, "svchost.exe", "C:\\Windows\\system32\\svchost.exe -k DcomLaunch -p"),
      Rec(1200, 600, 8000, 120, "updater.exe", "updater.exe /check"),
      Rec(2000, 1900, 15000, 2200, "explorer.exe", "C:\\Windows\\Explorer.EXE"),
      Rec(2100, 2000, 16000, 5, "svchost.exe", "svchost.exe -k UserGroup"),
  });
}

TEST(TimeBound, ParsesSecondsAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool collectionAllowed;
    bool ok;
    double seconds;
  } cases[] = {
      {"12", true, true, 12},        {"0.25", false, true, 0.25},  {"0", false, true, 0},
      {"1e3", false, true, 1000},    {"collection", true, true, 0}, {"collection", false, false, 0},
      {"nan", true, false, 0},       {"inf", true, false, 0},       {"-5", true, false, 0},
      {"-0.001", true, false, 0},    {"1e10", true, false, 0},      {"", true, false, 0},
      {"5s", true, false, 0},        {" 5", true, false, 0},        {"abc", true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TimeBound b;
    const std::string error = ParseTimeBound(c.text, c.collectionAllowed, b);
    EXPECT_EQ(error.empty(), c.ok) << error;
    if (c.ok && std::string(c.text) != "collection") {
      EXPECT_EQ(b.seconds, c.seconds);
    }
    if (!c.ok) {
      EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
    }
  }
  TimeBound b;
  EXPECT_NE(ParseTimeBound("-5", false, b).find("negative"), std::string::npos);
  EXPECT_NE(ParseTimeBound("nan", false, b).find("not a number of seconds"), std::string::npos);
}

TEST(TimeBound, TheEndMustComeAfterTheBeginning) {
  const report::ReportHeader header = Services().header;  // collected at 60 s
  struct Case {
    std::optional<std::string> from, until;
    bool ok;
  } cases[] = {
      {"5", "10", true},          {"10", "5", false},       {"5", "5", false},
      {"59", "collection", true}, {"60", "collection", false}, {std::nullopt, "0", false},
      {std::nullopt, "3", true},  {"100", std::nullopt, true}, {std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.value_or("-") + " " + c.until.value_or("-"));
    TimelineOptions options;
    if (c.from) options.from = Bound(*c.from);
    if (c.until) options.until = Bound(*c.until);
    EXPECT_EQ(WindowError(options, header).empty(), c.ok) << WindowError(options, header);
  }
}

TEST(Timeline, WindowFollowsTheStartsOrTheOptions) {
  struct Case {
    const char* name;
    report::Report report;
    std::optional<std::string> from, until;
    double fromMs, untilMs;
    size_t outside;
  } cases[] = {
      // Starts 3 s to 16 s: 4 % of the 13 s span on either side.
      {"data", Services(), {}, {}, 2480, 16520, 0},
      // One start: the smallest margin.
      {"one", Boot({Rec(4, 0, 5000, 1, "a.exe")}), {}, {}, 4900, 5100, 0},
      // The margin stops at boot.
      {"boot", Boot({Rec(4, 0, 0, 1, "System"), Rec(8, 4, 10000, 1, "a.exe")}), {}, {}, 0, 10400, 0},
      {"given", Services(), "4", "8", 4000, 8000, 3},
      {"collection", Services(), {}, "collection", 2480, 60000, 0},
      // Only an end before the data's beginning: from boot.
      {"early end", Services(), {}, "2", 0, 2000, 8},
      // Only a beginning after the data's end: as long as the data's window.
      {"late start", Services(), "20", {}, 20000, 34040, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimelineOptions options;
    if (c.from) options.from = Bound(*c.from);
    if (c.until) options.until = Bound(*c.until);
    ASSERT_EQ(WindowError(options, c.report.header), "");
    const Timeline t = BuildTimeline(BootModel(c.report), options);
    EXPECT_DOUBLE_EQ(t.fromMs, c.fromMs);
    EXPECT_DOUBLE_EQ(t.untilMs, c.untilMs);
    EXPECT_EQ(t.outsideWindow, c.outside);
    EXPECT_EQ(t.collectionMs.has_value(), std::string(c.name) == "collection");
  }
}

TEST(Timeline, SiblingsOfOneImageCollapseUnlessExpanded) {
  const report::Report rep = Services();
  const Timeline collapsed = BuildTimeline(BootModel(rep), {});
  std::vector<std::string> names, starts;
  for (const TimelineRow& row : collapsed.rows) {
    names.push_back(row.name);
    starts.push_back(row.startText);
  }
  // The svchost.exe under explorer.exe has another parent: a row of its own.
  EXPECT_EQ(names, (std::vector<std::string>{"services.exe", "svchost.exe \u00d74", "updater.exe", "explorer.exe",
                                             "svchost.exe"}));
  EXPECT_EQ(starts[1], "4.000\u20135.000 s");
  EXPECT_EQ(starts[3], "15.000 s");
  const TimelineRow& group = collapsed.rows[1];
  EXPECT_EQ(group.members.size(), 4u);
  EXPECT_EQ(group.cpuMs, 350);
  EXPECT_EQ(collapsed.maxCpuMs, 2200);
  EXPECT_EQ(collapsed.shown, 8u);
  // The two svchost.exe rows differ: every process of the group has "-p",
  // the lone one has "UserGroup" (shown with its option).
  EXPECT_EQ(group.distinct, "-p");
  EXPECT_EQ(collapsed.rows[4].distinct, "-k UserGroup");
  EXPECT_EQ(collapsed.rows[0].distinct, "");

  TimelineOptions expand;
  expand.expand = true;
  const Timeline expanded = BuildTimeline(BootModel(rep), expand);
  ASSERT_EQ(expanded.rows.size(), 8u);
  std::vector<std::string> distinct;
  for (const TimelineRow& row : expanded.rows)
    if (row.name == "svchost.exe") distinct.push_back(row.distinct);
  EXPECT_EQ(distinct, (std::vector<std::string>{"-k netsvcs", "-k LocalService", "-s Dhcp", "-k DcomLaunch",
                                                "-k UserGroup"}));
}

TEST(Timeline, ImagesCollapseInAnyCaseAndOnlyUnderOneParent) {
  // Two services.exe processes, id 600 reused, under one parent id: one row.
  // Their svchost.exe children are two groups of siblings, one per parent.
  // Roots of one image under other parent ids are not siblings.
  const report::Report rep = Boot({
      Rec(600, 500, 1000, 1, "services.exe"),
      Rec(700, 600, 1100, 1, "svchost.exe"),
      Rec(710, 600, 1200, 1, "SVCHOST.EXE"),
      Rec(600, 500, 2000, 1, "services.exe"),
      Rec(720, 600, 2100, 1, "svchost.exe"),
      Rec(900, 901, 3000, 1, "tool.exe"),
      Rec(902, 903, 3100, 1, "tool.exe"),
  });
  TimelineOptions tree;
  tree.order = TimelineOrder::kTree;
  const Timeline t = BuildTimeline(BootModel(rep), tree);
  std::vector<std::pair<std::string, size_t>> shape;
  for (const TimelineRow& row : t.rows) shape.push_back({row.name, row.depth});
  EXPECT_EQ(shape, (std::vector<std::pair<std::string, size_t>>{{"services.exe \u00d72", 0},
                                                                {"svchost.exe \u00d72", 1},
                                                                {"svchost.exe", 1},
                                                                {"tool.exe", 0},
                                                                {"tool.exe", 0}}));
  EXPECT_EQ(t.rows[1].members.front().processId, 700u);
  EXPECT_EQ(t.rows[1].members.back().processId, 710u);
  EXPECT_EQ(t.rows[2].members.front().processId, 720u);
}

TEST(Timeline, StartsThatCannotBeRightAndMissingStartsStayApart) {
  report::Report stages = test::LoadFixture("stages.dat");
  // A start after the collection's uptime cannot be right either.
  for (auto& r : stages.records)
    if (r.processId == 930) r.startTickMs = static_cast<int32_t>(stages.header.collectTickMs + 1);
  const Timeline t = BuildTimeline(BootModel(stages), {});
  std::vector<std::string> apart;
  for (const ApartRecord& a : t.apart) apart.push_back(std::to_string(a.processId) + " " + a.name + ": " + a.why);
  EXPECT_EQ(apart, (std::vector<std::string>{"910 early.exe: negative start tick (-250 ms)",
                                             "900 (no image): no start time: OpenProcess (5 access denied)",
                                             "904 (no image): no start time: ModulePath (299 partial copy)",
                                             "930 times.exe: start after the collection (3723005 ms)"}));
  for (const TimelineRow& row : t.rows)
    for (const TimelineMember& m : row.members) {
      EXPECT_GE(m.startMs, 0);
      EXPECT_NE(m.processId, 910u);
      EXPECT_NE(m.processId, 930u);
    }
  EXPECT_EQ(t.shown + t.apart.size(), stages.records.size());
  // The window is that of the drawn starts, 5 s to 9.5 s.
  EXPECT_DOUBLE_EQ(t.fromMs, 5000 - 180);
  EXPECT_DOUBLE_EQ(t.untilMs, 9500 + 180);

  // A child of a negative start is a root of its own.
  const report::Report rep = Boot({Rec(4, 0, -30, 1, "early.exe"), Rec(8, 4, 100, 1, "child.exe")});
  TimelineOptions tree;
  tree.order = TimelineOrder::kTree;
  const Timeline c = BuildTimeline(BootModel(rep), tree);
  ASSERT_EQ(c.rows.size(), 1u);
  EXPECT_EQ(c.rows[0].name, "child.exe");
  EXPECT_EQ(c.rows[0].depth, 0u);
}

TEST(Timeline, CpuTimeNotMeasuredIsNoneNotZero) {
  const report::Report stages = test::LoadFixture("stages.dat");
  TimelineOptions expand;
  expand.expand = true;
  const Timeline t = BuildTimeline(BootModel(stages), expand);
  bool sawTimes = false, sawZero = false;
  for (const TimelineRow& row : t.rows) {
    if (row.name == "times.exe") {  // its times could not be read
      sawTimes = true;
      EXPECT_FALSE(row.cpuMs);
      EXPECT_EQ(row.cpuUnknown, 1u);
    }
    if (row.members.front().processId == 930) {
      EXPECT_FALSE(row.members.front().cpuMs);
    }
    if (row.cpuMs == 0) sawZero = true;
  }
  EXPECT_TRUE(sawTimes);
  EXPECT_FALSE(sawZero);
}

TEST(Timeline, CpuSumsStopAtTheEndOfTheRange) {
  // A report may hold any CPU time; two siblings near the limit collapse into
  // one row whose total, and --top's ranking, saturate.
  const int64_t huge = INT64_MAX - 5;
  const report::Report rep = Boot({
      Rec(700, 600, 3000, huge, "worker.exe"),
      Rec(710, 600, 3100, huge, "worker.exe"),
      Rec(800, 600, 3200, 7, "other.exe"),
  });
  TimelineOptions top;
  top.top = 1;
  const Timeline t = BuildTimeline(BootModel(rep), top);
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0].name, "worker.exe \u00d72");
  EXPECT_EQ(t.rows[0].cpuMs, INT64_MAX);
  EXPECT_EQ(t.maxCpuMs, INT64_MAX);
}

TEST(Timeline, SelectionKeepsAncestorsInTreeOrder) {
  const report::Report rep = Services();
  struct Case {
    const char* name;
    TimelineOptions options;
    std::vector<std::string> rows;  // name, "(context)" when kept for the tree
    size_t filteredOut;
  };
  TimelineOptions grep;
  grep.grep = "LOCALSERVICE";
  TimelineOptions grepTree = grep;
  grepTree.order = TimelineOrder::kTree;
  TimelineOptions minCpu;
  minCpu.minCpuMs = 300;
  TimelineOptions top;
  top.top = 2;
  TimelineOptions topTree = top;
  topTree.order = TimelineOrder::kTree;
  topTree.expand = true;
  TimelineOptions topInWindow = top;
  topInWindow.top = 1;
  topInWindow.from = Bound("4");
  topInWindow.until = Bound("8");
  const Case cases[] = {
      {"grep", grep, {"svchost.exe \u00d72"}, 6},
      {"grep, tree", grepTree, {"services.exe (context)", "svchost.exe \u00d72"}, 6},
      {"min cpu", minCpu, {"services.exe", "svchost.exe", "explorer.exe"}, 5},
      {"top", top, {"services.exe", "explorer.exe"}, 6},
      {"top, tree", topTree, {"services.exe", "explorer.exe"}, 6},
      // The busiest rows of those inside the window, not of the whole boot.
      {"top inside a window", topInWindow, {"svchost.exe \u00d74"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Timeline t = BuildTimeline(BootModel(rep), c.options);
    std::vector<std::string> rows;
    for (const TimelineRow& row : t.rows) rows.push_back(row.name + (row.context ? " (context)" : ""));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(t.filteredOut, c.filteredOut);
  }
}

TEST(DistinctArguments, TellsSiblingsApartWithTheLeast) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> entries;  // each entry's command lines
    std::vector<std::string> shown;
  } cases[] = {
      {"renderers",
       {{"\"C:\\Program Files\\Edge\\msedge.exe\" --type=renderer --renderer-client-id=5 --lang=en /prefetch:1"},
        {"\"C:\\Program Files\\Edge\\msedge.exe\" --type=renderer --renderer-client-id=6 --lang=en /prefetch:1"},
        {"\"C:\\Program Files\\Edge\\msedge.exe\" --type=gpu-process --lang=en /prefetch:2"}},
       {"--renderer-client-id=5", "--renderer-client-id=6", "/prefetch:2"}},
      {"identical", {{"winedevice.exe"}, {"winedevice.exe"}}, {"", ""}},
      {"quotes do not count", {{"\"a.exe\" x"}, {"a.exe x"}, {"a.exe y"}}, {"x", "x", "y"}},
      {"two words needed", {{"a.exe -a -b"}, {"a.exe -a"}, {"a.exe -b"}}, {"-a -b", "-a", "-b"}},
      {"a collapsed entry", {{"s.exe -k A -p", "s.exe -k B -p"}, {"s.exe -k C"}}, {"-p", "-k C"}},
      {"no entries", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ArgumentSets> sets;
    for (const auto& lines : c.entries) sets.emplace_back(lines);
    EXPECT_EQ(DistinctArguments(sets), c.shown);
  }
}

TEST(DistinctArguments, SplitsAsWindowsDoes) {
  EXPECT_EQ(SplitCommandLine("\"C:\\Program Files\\a.exe\"  -x\t\"two words\" \"\""),
            (std::vector<std::string>{"C:\\Program Files\\a.exe", "-x", "two words", ""}));
  EXPECT_EQ(SplitCommandLine("  "), std::vector<std::string>{});
}

TEST(AxisTicks, RoundStepsInsideTheWindow) {
  struct Case {
    double from, until;
    std::vector<double> ticks;
    std::vector<std::string> texts;
  } cases[] = {
      {3275200, 3276600, {3275200, 3275400, 3275600, 3275800, 3276000, 3276200, 3276400, 3276600},
       {"3275.2 s", "3275.4 s", "3275.6 s", "3275.8 s", "3276.0 s", "3276.2 s", "3276.4 s", "3276.6 s"}},
      {0, 60000, {0, 10000, 20000, 30000, 40000, 50000, 60000}, {"0 s", "10 s", "20 s", "30 s", "40 s", "50 s", "60 s"}},
      {4900, 5100, {4900, 4950, 5000, 5050, 5100}, {"4.90 s", "4.95 s", "5.00 s", "5.05 s", "5.10 s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const auto ticks = AxisTicks(c.from, c.until, 8);
    EXPECT_EQ(ticks, c.ticks);
    std::vector<std::string> texts;
    for (double t : ticks) texts.push_back(TickText(t, ticks.size() > 1 ? ticks[1] - ticks[0] : 1000));
    EXPECT_EQ(texts, c.texts);
  }
  // Any window, however long, has a bounded number of lines.
  EXPECT_LE(AxisTicks(0, 1e12, 10).size(), 11u);
  EXPECT_TRUE(AxisTicks(5, 5, 10).empty());
}

}  // namespace
}  // namespace psp::tool

namespace psp::tool {
namespace {

// Past the entries compared one by one, each shows its rarest words: its own
// id where it has one, never a word that every entry has.
TEST(DistinctArguments, ManyEntriesShowTheirRarestWords) {
  std::vector<ArgumentSets> entries;
  const size_t n = kMaxEntriesCompared * 4;
  for (size_t k = 0; k < n; ++k)
    entries.push_back(ArgumentSets({"worker.exe --mode=" + std::to_string(k % 2) + " --id=" + std::to_string(k)}));
  const std::vector<std::string> shown = DistinctArguments(entries);
  ASSERT_EQ(shown.size(), n);
  for (size_t k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NE(shown[k].find("--id=" + std::to_string(k)), std::string::npos) << shown[k];
    EXPECT_EQ(shown[k].find("worker.exe"), std::string::npos);
  }
}

}  // namespace
}  // namespace psp::tool
