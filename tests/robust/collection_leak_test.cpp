// The collection run many times in one process leaves this process with no
// more handles than it had: the enumeration here, the service path in a probe
// program that Wine reports version 6.2 to, with the stand-in service publishing.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <sstream>
#include <string>

#include "tests/robust/handle_growth.h"
#include "tests/robust/repeated_collection.h"
#include "tests/support/stand_in_service.h"
#include "tests/support/test_support.h"

namespace psp {
namespace {

constexpr int kRuns = 25;

// The probe's "name value" lines after its "--" line.
std::map<std::string, long> ProbeFigures(std::string output) {
  std::map<std::string, long> figures;
  std::erase(output, '\r');
  const size_t mark = output.rfind("\n--\n");
  if (mark == std::string::npos) return figures;
  std::istringstream lines(output.substr(mark + 4));
  std::string name;
  long value = 0;
  while (lines >> name >> value) figures[name] = value;
  return figures;
}

TEST(CollectionHandles, RepeatedEnumerationLeavesNoHandleOpen) {
  // This test program gets Wine's default version 6.1: the gate sends it to
  // the enumeration whatever the service does.
  const test::RepeatedCollection r = test::CollectRepeatedly(kRuns);
  ASSERT_GT(r.handlesBefore, 0);
  EXPECT_EQ(r.failedRuns, 0);
  EXPECT_EQ(r.enumeratedRuns, kRuns);
  EXPECT_GT(r.fewestRecords, 0u);
  EXPECT_LE(r.handlesAfter, r.handlesBefore + kHandleSlack)
      << kRuns << " collections grew the handle count from " << r.handlesBefore;
}

TEST(CollectionHandles, RepeatedServiceCollectionLeavesNoHandleOpen) {
  test::StandInService service(L"");  // the real processes, refreshed as it runs
  ASSERT_TRUE(service.published());
  test::TempDir dir;
  const test::ProgramCopy probe(L"repeat_collect_probe.exe", dir.path(), L"win10");
  ASSERT_TRUE(probe.ready());
  const test::ProcessResult run = probe.Run(std::to_wstring(kRuns), 240000);
  ASSERT_TRUE(run.finished);
  auto figures = ProbeFigures(run.output);
  ASSERT_EQ(figures["runs"], kRuns) << run.output;
  ASSERT_GT(figures["before"], 0);
  EXPECT_EQ(figures["failed"], 0);
  EXPECT_EQ(figures["service"], kRuns) << "not every run took the service's table";
  EXPECT_GT(figures["fewest"], 0);
  EXPECT_LE(figures["after"], figures["before"] + kHandleSlack)
      << kRuns << " collections grew the handle count from " << figures["before"];
}

}  // namespace
}  // namespace psp
