#pragma once
// "trend FILE|DIR...": the history of boots day by day, the changes found
// in it and what moved with them (model/trend_changes.h); "--machines":
// each machine's latest boot against its own earlier ones.
#include <ostream>
#include <vector>

#include "tools/psp_report/model/boot_history.h"
#include "tools/psp_report/model/machine_history.h"
#include "tools/psp_report/model/trend_changes.h"

namespace CLI {
class App;
}

namespace psp::tool {

// The latest boots against each machine's usual, as a table or JSON.
void PrintLatestBoots(const std::vector<LatestBoot>& machines, size_t top, bool json, std::ostream& out);

void PrintTrend(const BootHistory& history, const Trend& trend, const std::vector<HistoryRow>& rows, bool byWeek,
                const TrendOptions& options, bool json, std::ostream& out);

// The options of change points and of the comparisons beside them, shared
// by "trend" and the trend page.
void AddTrendOptions(CLI::App& command, TrendOptions& options);

// Whether the history has a day with a report; if not, says so on errors.
bool HasHistory(const BootHistory& history, std::ostream& errors);

void AddTrendCommand(CLI::App& app, int& exitCode);

// "html --trend FILE|DIR... -o PAGE": the trend page, each change's compare
// page in PAGE_changes beside it; returns the exit code.
int WriteTrendPages(const std::vector<std::string>& files, const std::string& output, const CompareOptions& compare);

}  // namespace psp::tool
