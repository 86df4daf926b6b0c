#pragma once
// Finding text the way people type it: any letter case, in any script.
#include <string>
#include <string_view>

#include "report/report_reader.h"

namespace psp::tool {

// UTF-8 in its Unicode case-folded form (utf8proc: full case folding, then
// composed), so "ΩMEGA" and "ωmega", "STRASSE" and "straße" fold alike.
// Bytes that are not valid UTF-8 fold only their ASCII letters.
std::string FoldCase(std::string_view utf8);

// Whether text holds needle, both folded.
bool ContainsFolded(std::string_view text, std::string_view needle);

// Whether the image path or the command line holds needle, in any case.
bool RecordMatches(const report::ReportRecord& r, std::string_view needle);

}  // namespace psp::tool
