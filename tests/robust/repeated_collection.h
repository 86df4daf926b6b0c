#pragma once
// Runs the collection many times in this process and counts this process's
// handles before and after, for the handle-leak tests.
#include <cstddef>

namespace psp::test {

struct RepeatedCollection {
  long handlesBefore = -1;  // after one warm-up run, so one-time opens do not count
  long handlesAfter = -1;
  int runs = 0;
  int failedRuns = 0;       // a status below 0 or a stamp left at 0
  int serviceRuns = 0;      // every record carried the service's values
  int enumeratedRuns = 0;   // no record carried them
  size_t fewestRecords = 0;
};

RepeatedCollection CollectRepeatedly(int runs);

}  // namespace psp::test
