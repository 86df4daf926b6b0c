#pragma once
// The headline of a report as JSON, for "boot --json" and the report's page:
// its lines as "boot" prints them and the values behind them, named as the
// export's columns name the same values.
#include <nlohmann/json.hpp>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_headline.h"

namespace psp::tool {

class BootModel;

nlohmann::ordered_json HeadlineJson(const BootModel& model, const BootHeadline& headline);

}  // namespace psp::tool
