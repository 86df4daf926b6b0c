#include "tools/psp_report/model/parallel_reports.h"

#include "tools/psp_report/model/usable_cpus.h"

namespace psp::tool {
namespace {

std::atomic<unsigned> chosenThreads{0};

}  // namespace

void SetReportThreads(unsigned threads) { chosenThreads = threads; }

unsigned ReportThreads() {
  if (const unsigned chosen = chosenThreads) return chosen;
  return std::clamp(UsableCpus(), 1u, 64u);
}

}  // namespace psp::tool
