#pragma once
// How much of a start-up a report's records cover: every record its header
// announces, or only those before a fault (a file cut short or damaged);
// from the boot on, or only from long after it (a collection that did not
// see the start-up programs; every run under Wine is one).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "report/report_reader.h"

namespace psp::tool {

// A first start this long after boot, with no start-up program before it:
// the report does not cover the boot.
inline constexpr int64_t kLongAfterBootMs = 60000;

struct ReportCoverage {
  uint32_t recordCount = 0;  // as the header announces
  size_t recordsRead = 0;    // complete records read
  // The first start, when it is at least kLongAfterBootMs after boot and no
  // start-up program (boot_landmarks.h) may have started before it.
  std::optional<int64_t> lateFirstStartMs;

  bool cutShort() const { return recordsRead < recordCount; }
  bool coversBoot() const { return !lateFirstStartMs; }
};

ReportCoverage CoverageOf(const report::Report& report);

}  // namespace psp::tool
