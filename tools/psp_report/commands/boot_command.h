#pragma once
// "boot": the landmarks of start-up, of one report or spread over many
// (model/boot_statistics.h).
#include <cstddef>
#include <ostream>
#include <string>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_statistics.h"

namespace CLI {
class App;
}

namespace psp::tool {

// One report: boot time, each landmark's start and the gap to the one before.
void PrintBoot(const std::string& path, const report::Report& report, size_t width, std::ostream& out);
// The same as one JSON object.
void PrintBootJson(const std::string& path, const report::Report& report, std::ostream& out);

// Many reports: per landmark the median, 90th percentile and maximum, and the
// reports with the latest explorer start; as a table or one JSON object.
void PrintBootStatistics(const BootStatistics& statistics, size_t width, std::ostream& out);
void PrintBootStatisticsJson(const BootStatistics& statistics, std::ostream& out);

// "boot FILE|DIR...": the command line; one report gives its landmarks, more
// their spread. The code it exits with goes to exitCode.
void AddBootCommand(CLI::App& app, int& exitCode);

}  // namespace psp::tool
