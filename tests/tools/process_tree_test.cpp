#include "tools/psp_report/process_tree.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/tree_command.h"

namespace psp::tool {
namespace {

using report::Report;
using report::ReportRecord;

ReportRecord Proc(uint32_t pid, uint32_t ppid, int32_t start, uint32_t stage = 0) {
  ReportRecord r;
  r.processId = pid;
  r.parentProcessId = ppid;
  r.startTickMs = start;
  r.failureStage = stage;
  r.imagePath = u"C:\\p" + std::u16string(1, char16_t(u'0' + pid % 10)) + u".exe";
  return r;
}

Report Of(std::vector<ReportRecord> records) {
  Report r;
  r.records = std::move(records);
  r.header.recordCount = static_cast<uint32_t>(r.records.size());
  return r;
}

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
      {"no start time is a root and no parent",
       {Proc(4, 0, 0, 1), Proc(8, 4, 10), Proc(12, 4, 20, 2)}, {none, none, none}},
  };
  for (const auto& c : cases) EXPECT_EQ(FindParents(Of(c.records)), c.parents) << c.name;
}

TEST(ProcessTree, OrderIsDepthFirstInStartOrder) {
  const Report r = Of({Proc(4, 0, 0), Proc(8, 4, 5), Proc(100, 50, 6), Proc(9, 8, 7), Proc(10, 4, 8)});
  std::vector<std::pair<size_t, size_t>> got;
  for (const TreeRow& row : TreeOrder(r)) got.emplace_back(row.record, row.depth);
  const std::vector<std::pair<size_t, size_t>> want{{0, 0}, {1, 1}, {3, 2}, {4, 1}, {2, 0}};
  EXPECT_EQ(got, want);
}

TEST(ProcessTree, DrawsBranchesOfTheFixture) {
  std::ostringstream out;
  Tree(test::LoadFixture("boot_a.dat"), 0, out);
  const std::vector<std::string> lines = test::Lines(out.str());
  const std::vector<std::string> want{
      "System  pid 4  start 0 ms  cpu 1500 ms",
      "└─ smss.exe  pid 300  start 400 ms  cpu 5 ms",
      "csrss.exe  pid 420  start 2100 ms  cpu 250 ms",
      "wininit.exe  pid 500  start 2500 ms  cpu 30 ms",
      "└─ services.exe  pid 600  start 3000 ms  cpu 900 ms",
      "   ├─ svchost.exe  pid 800  start 4000 ms  cpu 300 ms",
      "   ├─ svchost.exe  pid 810  start 4100 ms  cpu 40 ms",
      "   └─ updater.exe  pid 1200  start 8000 ms  cpu 120 ms",
      "explorer.exe  pid 2000  start 15000 ms  cpu 2200 ms",
  };
  EXPECT_EQ(lines, want);
}

TEST(ProcessTree, DeepChainsNeedNoRecursionAndStayNarrow) {
  std::vector<ReportRecord> chain;
  for (uint32_t i = 0; i < 200000; ++i) chain.push_back(Proc(i + 1, i, static_cast<int32_t>(i)));
  const Report r = Of(std::move(chain));
  const auto rows = TreeOrder(r);
  ASSERT_EQ(rows.size(), 200000u);
  EXPECT_EQ(rows.back().depth, 199999u);
  std::ostringstream out;
  Tree(r, 0, out);
  const auto lines = test::Lines(out.str());
  EXPECT_NE(lines.back().find("(depth 199999)"), std::string::npos);
  EXPECT_LT(lines.back().size(), 200u);
}

}  // namespace
}  // namespace psp::tool
