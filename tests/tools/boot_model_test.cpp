#include "tools/psp_report/model/boot_model.h"

#include <gtest/gtest.h>

#include "tests/tools/fleet_reports.h"
#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/model/process_tree.h"
#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

// Each derived value of a record is what the record itself says, for every
// failure stage, hostile texts and names, and with one cache of names shared
// by the models of many reports, as the fleet commands share it.
TEST(BootModel, EachRecordsDerivedValuesAreTheRecordsOwn) {
  std::vector<std::pair<std::string, report::Report>> reports;
  for (const char* name : {"stages.dat", "failed_parent.dat", "wide_text.dat", "boot_300.dat"})
    reports.emplace_back(name, test::LoadFixture(name));
  test::FleetPlan plan;
  plan.machines = 40;
  plan.hostileTexts = true;
  for (test::FleetReport& r : test::MakeFleet(plan)) reports.emplace_back(r.fileName, std::move(r.report));
  ImageNameCache shared;
  for (const auto& [name, report] : reports) {
    SCOPED_TRACE(name);
    const BootModel model(report, shared);
    ASSERT_EQ(model.size(), report.records.size());
    for (size_t i = 0; i < model.size(); ++i) {
      const report::ReportRecord& r = report.records[i];
      const BootRecord& b = model[i];
      EXPECT_EQ(b.stored, &r);
      EXPECT_EQ(b.startMs(), StartMs(r));
      EXPECT_EQ(b.cpuMs(), CpuMs(r));
      EXPECT_EQ(b.readOps(), ReadOps(r));
      EXPECT_EQ(b.writeOps(), WriteOps(r));
      EXPECT_EQ(b.readBytes(), ReadBytes(r));
      EXPECT_EQ(b.writeBytes(), WriteBytes(r));
      EXPECT_EQ(b.names->shown, ImageName(r));
      EXPECT_EQ(b.ShownName(), ShownImageName(r));
      EXPECT_EQ(b.names->key, ImageKey(StoredImageName(r)));
      EXPECT_EQ(b.collector, FoldCase(ImageName(r)) == kCollectorImage);
      EXPECT_EQ(model.CommandLine(i), ToPrintableUtf8(r.commandLine));
    }
  }
}

TEST(BootModel, StartOrderIsByStartWithRecordsWithoutOneLast) {
  const report::Report report = test::LoadFixture("stages.dat");
  const BootModel model(report);
  const std::vector<size_t>& order = model.startOrder();
  ASSERT_EQ(order.size(), model.size());
  for (size_t k = 1; k < order.size(); ++k) {
    const auto a = model[order[k - 1]].startMs();
    const auto b = model[order[k]].startMs();
    EXPECT_TRUE(!b || (a && *a < *b) || (a && *a == *b && order[k - 1] < order[k])) << k;
  }
  EXPECT_FALSE(model[order.back()].startMs());  // stages.dat holds records without a start
}

}  // namespace
}  // namespace psp::tool
