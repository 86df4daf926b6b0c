#pragma once
// The report files a command works on: folders stand for the ".dat" files in
// them, each file is read and checked whole before a command sees it.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "report/report_reader.h"

namespace psp::tool {

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;      // bad arguments
inline constexpr int kExitBadReport = 2;  // at least one input is not a valid report, or cannot be read
inline constexpr int kExitOutputFailed = 2;  // the output could not be written (a file fault, as above)
inline constexpr int kExitListed = 3;        // compare --exit-code: something is listed

// Arguments (UTF-8) as given, each folder replaced by its ".dat" files (any
// case) in name order. A folder without any gets a warning line on warnings;
// one that cannot be listed stays in the list, so reading it reports it.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& args, std::ostream& warnings);

// One group of reports named by one argument: a folder (its ".dat" files),
// a report file (".dat", any case), or a text file that lists report files
// or folders, one a line; relative paths in a list are taken from the list's
// own folder. A list that cannot be read, or is longer than kMaxListBytes
// (a device, a pipe, a file that is no list), gets one line on errors and
// gives nothing.
inline constexpr uint64_t kMaxListBytes = uint64_t{64} << 20;
std::optional<std::vector<std::string>> ExpandGroup(const std::string& arg, std::ostream& errors);

// Reads each file; a valid report goes to onReport, an invalid one gets one
// line on errors (ErrorLine) and, when given, goes to onFailure. Returns
// kExitOk when every file was valid, kExitBadReport otherwise. Only one
// report is in memory at a time.
using ReportSink = std::function<void(const std::string& path, const report::Report&)>;
using FailureSink = std::function<void(const std::string& path, const report::ReadError&)>;
int ForEachReport(const std::vector<std::string>& paths, std::ostream& errors,
                  const ReportSink& onReport, const FailureSink& onFailure = {});

// Reads one report; on a fault writes its line to errors and gives nothing.
std::optional<report::Report> LoadReport(const std::string& path, std::ostream& errors);

// Reads one report for a command that shows one. A file damaged or cut short
// after a valid header still gives the records that were complete before the
// fault, and the fault's line says where it stopped and how many records
// came before; exitCode is then kExitBadReport, though the command goes on
// with them. Nothing when not even the header is valid.
std::optional<report::Report> LoadReportUpToFault(const std::string& path, std::ostream& errors, int& exitCode);

// The line for a file that is not a valid report, its name made printable:
// "FILE: what at byte N", or "FILE: what" when the file itself could not be
// opened or read (what then holds the system's reason).
std::string ErrorLine(const std::string& path, const report::ReadError& error);
// The line's part after "FILE: ".
std::string FailureReason(const report::ReadError& error);

}  // namespace psp::tool
