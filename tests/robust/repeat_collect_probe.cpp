// repeat_collect_probe.exe RUNS: runs the collection RUNS times after one
// warm-up run and prints what tests/robust's handle-leak test checks, one
// "name value" line each. A program of its own, so that it can be given its
// own Windows version under Wine.
#include <cstdio>
#include <cwchar>

#include "tests/robust/repeated_collection.h"

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? static_cast<int>(std::wcstol(argv[1], nullptr, 10)) : 20;
  const psp::test::RepeatedCollection r = psp::test::CollectRepeatedly(runs);
  std::printf("\n--\nbefore %ld\nafter %ld\nruns %d\nfailed %d\nservice %d\nenumerated %d\n"
              "fewest %zu\n",
              r.handlesBefore, r.handlesAfter, r.runs, r.failedRuns, r.serviceRuns,
              r.enumeratedRuns, r.fewestRecords);
  return 0;
}
