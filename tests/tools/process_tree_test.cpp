#include "tools/psp_report/model/process_tree.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/report_records.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/commands/chain_command.h"
#include "tools/psp_report/commands/tree_command.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

using report::Report;
using report::ReportRecord;

ReportRecord Proc(uint32_t pid, uint32_t ppid, int32_t start, uint32_t stage = 0) {
  ReportRecord r =
      test::Record(pid, ppid, start, 0, u"C:\\p" + std::u16string(1, char16_t(u'0' + pid % 10)) + u".exe");
  r.failureStage = stage;
  return r;
}

Report Of(std::vector<ReportRecord> records) { return test::ReportOf(std::move(records)); }

struct ParentCase {
  const char* name;
  std::vector<ReportRecord> records;
  std::vector<size_t> parents;
};

TEST(ProcessTree, ParentsFollowIdsAndStartTimes) {
  constexpr size_t none = kNoParent;
  const ParentCase cases[] = {
      {"plain chain", {Proc(4, 0, 0), Proc(8, 4, 10), Proc(12, 8, 20)}, {none, 0, 1}},
      {"parent started later: id reused", {Proc(8, 4, 10), Proc(4, 0, 50)}, {none, none}},
      {"equal start counts", {Proc(4, 0, 10), Proc(8, 4, 10)}, {none, 0}},
      {"latest earlier holder of the id",
       {Proc(4, 0, 0), Proc(20, 4, 10), Proc(30, 20, 15), Proc(20, 4, 40), Proc(31, 20, 45)},
       {none, 0, 1, 0, 3}},
      {"parent not in the report", {Proc(8, 999, 10)}, {none}},
      {"own parent", {Proc(0, 0, 0), Proc(4, 0, 0)}, {none, 0}},
      {"loop of equal starts", {Proc(5, 6, 10), Proc(6, 5, 10)}, {1, none}},
      {"a failed parent still parents",
       {Proc(4, 0, 0, 1), Proc(8, 4, 10), Proc(12, 4, 20, 2)}, {none, 0, 0}},
      {"a started holder of the id comes before a failed one",
       {Proc(4, 0, 0, 1), Proc(4, 0, 5), Proc(8, 4, 10)}, {none, none, 1}},
      {"a failed parent when the started holder came later",
       {Proc(4, 0, 0, 1), Proc(8, 4, 10), Proc(4, 0, 50)}, {none, 0, none}},
      {"a failed child of a reused id stays a root",
       {Proc(20, 4, 10), Proc(20, 4, 40), Proc(30, 20, 0, 1)}, {none, none, none}},
      {"a failed child of a sole holder",
       {Proc(20, 4, 10), Proc(30, 20, 0, 1)}, {none, 0}},
      {"two failed holders of one id: no parent",
       {Proc(4, 0, 0, 1), Proc(4, 0, 0, 2), Proc(8, 4, 10)}, {none, none, none}},
  };
  for (const auto& c : cases) EXPECT_EQ(FindParents(BootModel(Of(c.records))), c.parents) << c.name;
}

TEST(ProcessTree, OrderIsDepthFirstInStartOrder) {
  const Report r = Of({Proc(4, 0, 0), Proc(8, 4, 5), Proc(100, 50, 6), Proc(9, 8, 7), Proc(10, 4, 8)});
  std::vector<std::pair<size_t, size_t>> got;
  for (const TreeRow& row : TreeOrder(BootModel(r))) got.emplace_back(row.record, row.depth);
  const std::vector<std::pair<size_t, size_t>> want{{0, 0}, {1, 1}, {3, 2}, {4, 1}, {2, 0}};
  EXPECT_EQ(got, want);
}

TEST(ProcessTree, DrawsBranchesOfTheFixture) {
  std::ostringstream out;
  Tree(test::LoadFixture("boot_a.dat"), {}, out);
  const std::vector<std::string> lines = test::Lines(out.str());
  const std::vector<std::string> want{
      "START ms  CPU ms   PID  PROCESS            COMMAND LINE",
      "       0    1500     4  System",
      "     400       5   300  └─ smss.exe        \\SystemRoot\\System32\\smss.exe",
      "    2100     250   420  csrss.exe          %SystemRoot%\\system32\\csrss.exe ObjectDirectory=\\Windows",
      "    2500      30   500  wininit.exe        wininit.exe",
      "    3000     900   600  └─ services.exe    C:\\Windows\\system32\\services.exe",
      "    4000     300   800     ├─ svchost.exe  C:\\Windows\\system32\\svchost.exe -k netsvcs",
      "    4100      40   810     ├─ svchost.exe  C:\\Windows\\system32\\svchost.exe -k LocalService",
      "    8000     120  1200     └─ updater.exe  updater.exe /check",
      "   15000    2200  2000  explorer.exe       C:\\Windows\\Explorer.EXE",
  };
  EXPECT_EQ(lines, want);

  // At 60 columns the command lines are cut, the columns stay.
  std::ostringstream narrow;
  Tree(test::LoadFixture("boot_a.dat"), {60, ""}, narrow);
  const std::vector<std::string> cut = test::Lines(narrow.str());
  ASSERT_EQ(cut.size(), want.size());
  EXPECT_EQ(cut[3], "    2100     250   420  csrss.exe          %SystemRoot%\\sys~");
  for (const std::string& line : cut) EXPECT_LE(DisplayWidth(line), 60u) << line;
}

// The protected process 500 could not be opened: its start is unknown, but
// services.exe and lsass.exe are still its children, and it smss.exe's.
TEST(ProcessTree, AFailedRecordStillParentsItsChildren) {
  std::ostringstream out;
  Tree(test::LoadFixture("failed_parent.dat"), {}, out);
  const std::vector<std::string> want{
      "START ms  CPU ms  PID  PROCESS                                                  COMMAND LINE",
      "       0     900    4  System",
      "     400       5  300  └─ smss.exe                                              \\SystemRoot\\System32\\smss.exe",
      "     n/a     n/a  500     └─ (no image)  [OpenProcess (5 access denied)]",
      "    3000     700  600        ├─ services.exe                                    C:\\Windows\\system32\\services.exe",
      "    4000     200  800        │  ├─ svchost.exe                                  C:\\Windows\\system32\\svchost.exe -k netsvcs",
      "     n/a     n/a  700        │  └─ (no image)  [ModulePath (299 partial copy)]",
      "    5000      20  900        │     └─ helper.exe                                helper.exe /watch",
      "    3100     300  610        └─ lsass.exe                                       C:\\Windows\\system32\\lsass.exe",
  };
  EXPECT_EQ(test::Lines(out.str()), want);
}

TEST(ProcessTree, GrepKeepsMatchesWithTheirAncestors) {
  std::ostringstream out;
  Tree(test::LoadFixture("boot_a.dat"), {0, "NETSVCS"}, out);
  const std::vector<std::string> want{
      "   START ms  CPU ms  PID  PROCESS            COMMAND LINE",
      "       2500      30  500  wininit.exe        wininit.exe",
      "       3000     900  600  └─ services.exe    C:\\Windows\\system32\\services.exe",
      "*      4000     300  800     └─ svchost.exe  C:\\Windows\\system32\\svchost.exe -k netsvcs",
      "3 of 9 records shown: * the matches, the others their ancestors",
  };
  EXPECT_EQ(test::Lines(out.str()), want);
}

TEST(ProcessTree, DeepChainsNeedNoRecursionAndStayNarrow) {
  std::vector<ReportRecord> chain;
  for (uint32_t i = 0; i < 200000; ++i) chain.push_back(Proc(i + 1, i, static_cast<int32_t>(i)));
  const Report r = Of(std::move(chain));
  const auto rows = TreeOrder(BootModel(r));
  ASSERT_EQ(rows.size(), 200000u);
  EXPECT_EQ(rows.back().depth, 199999u);
  std::ostringstream out;
  Tree(r, {}, out);
  const auto lines = test::Lines(out.str());
  EXPECT_NE(lines.back().find("(depth 199999)"), std::string::npos);
  EXPECT_LT(lines.back().size(), 200u);

  // The chain down to the deepest process stays as narrow, step by step.
  std::vector<ReportRecord> shorter;
  for (uint32_t i = 0; i < 2000; ++i) shorter.push_back(Proc(i + 1, i, static_cast<int32_t>(i)));
  std::ostringstream chainOut, errors;
  ASSERT_TRUE(Chain(Of(std::move(shorter)), {"", 0}, chainOut, errors)) << errors.str();
  const auto steps = test::Lines(chainOut.str());
  ASSERT_FALSE(steps.empty());
  EXPECT_NE(steps.back().find("(depth 1999)"), std::string::npos);
  size_t widest = 0;
  for (const std::string& line : steps) widest = std::max(widest, line.size());
  EXPECT_LT(widest, 200u);
}

}  // namespace
}  // namespace psp::tool
