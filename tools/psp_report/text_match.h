#pragma once
// Finding text in records, the way people type it: any letter case.
#include <string>
#include <string_view>

#include "report/report_reader.h"

namespace psp::tool {

// ASCII letters folded to lower case; other bytes unchanged.
std::string FoldCase(std::string_view text);

// Whether the image path or the command line contains needle, in any case.
bool RecordMatches(const report::ReportRecord& r, std::string_view needle);

}  // namespace psp::tool
