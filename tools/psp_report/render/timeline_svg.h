#pragma once
// A timeline drawn as SVG: per row a label (name, start, what tells it from
// rows of the same image), a mark at each start and a bar of CPU time on the
// same axis; the axis repeated down the rows; a legend of what is drawn; the
// records without a drawable start listed below.
#include <ostream>
#include <string>
#include <string_view>

#include "report/report_reader.h"
#include "tools/psp_report/model/timeline.h"

namespace psp::tool {

class BootModel;

// title: shown above the chart (e.g. the report's file name); selection: the
// options that left processes out, for the line that says so ("--grep x").
void WriteTimelineSvg(const BootModel& model, const Timeline& timeline, const std::string& title,
                      const std::string& selection, std::ostream& out);

// Text made safe inside XML content and attribute values.
std::string XmlEscape(std::string_view utf8);

}  // namespace psp::tool
