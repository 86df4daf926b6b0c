#pragma once
// The data of the trend page: what "trend --json" writes with the texts
// "trend" prints beside its values, each landmark's daily median and 90th
// percentile with its chart's labels, where each change's compare page is,
// every file given (read, or not with the reason), and the page's sentences.
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "tools/psp_report/model/boot_history.h"
#include "tools/psp_report/model/trend_changes.h"

namespace psp::tool {

struct TrendPageInput {
  uint64_t files = 0;
  std::vector<std::pair<std::string, std::string>> unreadable;  // file, reason
  // Per comparison of the trend, its page relative to the trend page ("": none written).
  std::vector<std::string> comparePages;
};

nlohmann::ordered_json TrendPageData(const BootHistory& history, const Trend& trend, const TrendPageInput& input,
                                     const TrendOptions& options);

}  // namespace psp::tool
