#pragma once
// Which records "show" lists, and in which order.
#include <cstddef>
#include <string>
#include <vector>

#include "report/report_reader.h"

namespace psp::tool {

class BootModel;

enum class SortKey { kStart, kCpu, kRead, kWrite };

struct RecordSelection {
  SortKey sort = SortKey::kStart;
  size_t top = 0;       // 0: every record
  std::string grep;     // kept: records whose image path or command line holds it (any case)
};

// The records the selection keeps, in its order.
std::vector<size_t> ShownRecords(const BootModel& model, const RecordSelection& options);

}  // namespace psp::tool
