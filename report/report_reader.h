#pragma once
// Strict reader of report files. Portable: builds for Windows and for the host.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/report_format.h"

namespace psp::report {

// One decoded block: its numbers, its two texts and where it stood.
struct ReportRecord : RecordNumbers {
  std::u16string imagePath;
  std::u16string commandLine;
  uint64_t blockOffset = 0;  // where the block starts in the file
  uint32_t blockSize = 0;
};

struct Report {
  ReportHeader header;
  std::vector<ReportRecord> records;
};

// What is wrong with a file, and the byte offset where it was found. When the
// file itself could not be opened or read, systemError is the C library's
// errno for it (what ends with its text) and the offset means nothing.
struct ReadError {
  std::string what;
  uint64_t offset = 0;
  int systemError = 0;
};

using HeaderSink = std::function<void(const ReportHeader&)>;
using RecordSink = std::function<void(const ReportRecord&)>;

// Walks a whole report, handing out the header and then each record as it is
// decoded. Returns the first fault, if any; sinks may have been called before it.
std::optional<ReadError> ParseReport(std::span<const uint8_t> bytes, const HeaderSink& onHeader,
                                     const RecordSink& onRecord);

// Decodes a whole report into out, each record straight into its place in
// out.records, reusing the memory the records held before (so a reader that
// goes through many files keeps one Report). On a fault, out holds what was
// decoded before it.
std::optional<ReadError> ParseReport(std::span<const uint8_t> bytes, Report& out);

// File positions are 32-bit signed values, so no report is longer than this.
inline constexpr uint64_t kMaxReportBytes = 0x7FFFFFFF;

// Reads the file at path (UTF-8) into memory. A folder, anything else that
// is not a regular file (a pipe, a device, a socket: they can block or never
// end), or a file that cannot be opened or read, is an error with its reason;
// one longer than maxBytes an error at maxBytes.
std::optional<ReadError> ReadFileBytes(const std::string& path, std::vector<uint8_t>& out,
                                       uint64_t maxBytes = kMaxReportBytes);
std::optional<ReadError> ReadReportFile(const std::string& path, Report& out);

}  // namespace psp::report
