#pragma once
// The report files a command works on: folders stand for the ".dat" files in
// them, each file is read and checked whole before a command sees it.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "report/report_reader.h"

namespace psp::tool {

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;      // bad arguments, or an output that cannot be written
inline constexpr int kExitBadReport = 2;  // at least one input is not a valid report

// Arguments as given, each folder replaced by its ".dat" files (any case) in
// name order.
// A folder that cannot be listed stays in the list, so reading it reports it.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& args);

// One group of reports named by one argument: a folder (its ".dat" files),
// a report file (".dat", any case), or a text file that lists report files
// or folders, one a line; relative paths in a list are taken from the list's
// own folder. A list that cannot be read stays as it is, so reading it
// reports it.
std::vector<std::string> ExpandGroup(const std::string& arg);

// Reads each file; a valid report goes to onReport, an invalid one gets one
// line on errors ("FILE: what at byte N"). Returns kExitOk when every file was
// valid, kExitBadReport otherwise. Only one report is in memory at a time.
using ReportSink = std::function<void(const std::string& path, const report::Report&)>;
int ForEachReport(const std::vector<std::string>& paths, std::ostream& errors,
                  const ReportSink& onReport);

// The line ForEachReport writes for a file that is not a valid report (the
// file name made printable).
std::string ErrorLine(const std::string& path, const report::ReadError& error);

}  // namespace psp::tool
