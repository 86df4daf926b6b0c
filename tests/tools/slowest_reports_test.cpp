// Which reports of a fleet get a page of their own: those latest to reach
// each landmark, the landmarks taking turns.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tools/psp_report/model/slowest_reports.h"

namespace psp::test {
namespace {

using tool::BootLandmarks;

// A report whose smss.exe started at smss and whose last start was last (ms; none: not there).
BootLandmarks Boot(std::optional<int64_t> smss, std::optional<int64_t> last) {
  BootLandmarks b;
  b.landmarks[0].startMs = smss;
  b.lastStart.startMs = last;
  return b;
}

TEST(SlowestReports, TakesEachLandmarksLatestInTurnUpToTheCount) {
  const std::vector<BootLandmarks> fleet = {
      Boot(100, 9000), Boot(300, 8000), Boot(200, 9500), Boot(std::nullopt, std::nullopt), Boot(300, 7000)};
  const struct {
    const char* what;
    size_t count;
    std::vector<size_t> chosen;
  } cases[] = {
      {"none", 0, {}},
      {"the latest smss, equal ones by report order", 1, {1}},
      {"then the latest last start", 2, {1, 2}},
      {"a report chosen already is passed over", 4, {1, 2, 4, 0}},
      {"a report without landmarks never", 10, {1, 2, 4, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tool::SlowestReports(fleet.size(), [&](size_t i) -> const BootLandmarks& { return fleet[i]; }, c.count),
              c.chosen);
  }
}

}  // namespace
}  // namespace psp::test
