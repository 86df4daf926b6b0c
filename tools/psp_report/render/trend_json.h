#pragma once
// A trend as one JSON document: what "trend --json" writes and what the
// trend page draws. Days as "YYYY-MM-DD", times in ms, shares from 0 to 1.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tools/psp_report/model/boot_history.h"
#include "tools/psp_report/model/trend_changes.h"

namespace psp::tool {

// The images a change's comparison names: moved, appeared, vanished, shares.
std::vector<std::string> ImagesMovedWith(const Comparison& c);

// withTexts: beside each value its text for people, as "trend" prints it
// (the page's data); without, the raw values alone ("trend --json").
nlohmann::ordered_json TrendJson(const BootHistory& history, const Trend& trend, const std::vector<HistoryRow>& rows,
                                 bool byWeek, const TrendOptions& options, bool withTexts = false);

}  // namespace psp::tool
