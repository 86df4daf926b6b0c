#pragma once
// The data of one report's page, as JSON: its header and landmarks, each
// record (the columns of the exports, with the texts the page shows), the
// tree, and the timeline with its layout in both orders, so the page draws
// what "plot" draws.
#include <ostream>
#include <string>

#include "report/report_reader.h"

namespace psp::tool {

// The page of "html FILE", its data written part by part. fleetPage: the
// link back to the fleet's page it was written for ("": none).
void WriteReportPage(const std::string& file, const report::Report& report, std::ostream& out,
                     const std::string& fleetPage = {});

}  // namespace psp::tool
