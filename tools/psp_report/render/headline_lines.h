#pragma once
// The headline of a report as lines for people: what "boot" prints first and
// what the report's page opens with, word for word.
#include <string>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_headline.h"
#include "tools/psp_report/text/text_kind.h"

namespace psp::tool {

class BootModel;

// "collection failed: ..." (only when it did), CoverageLines, "desktop at ...", "settled at
// ...", "path to the desktop: ...", "largest gaps: ...", "heaviest CPU: ...",
// "collected by ..." (only when the collector lists itself); each of its
// kind: the failure a failure, desktop and settled moments, the path and its
// gaps the path, the collector an aside.
std::vector<KindedText> HeadlineLines(const BootModel& model, const BootHeadline& headline);

// "collection failed: error 5 access denied", or "" when the collection worked.
std::string CollectionFailure(const report::ReportHeader& header);

// What the records leave out, one line each, none for a report that covers
// its boot whole: "cut short: 3 of 29 records read; ...", "does not cover
// the boot: ...". The headline has them after a collection failure; every
// command that shows one report prints them before its figures.
std::vector<std::string> CoverageLines(const report::Report& report);

}  // namespace psp::tool
