#pragma once
// Records and reports made up for tests, as the report reader hands them
// out. Portable and header-only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "report/report_reader.h"

namespace psp::test {

// An ASCII text as the UTF-16 that a report stores.
inline std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A record with the given ids, start, CPU time and texts; every other number zero.
inline report::ReportRecord Record(uint32_t pid, uint32_t ppid, int32_t startMs, int64_t cpuMs = 0,
                                   std::u16string imagePath = u"", std::u16string commandLine = u"") {
  report::ReportRecord r;
  r.processId = pid;
  r.parentProcessId = ppid;
  r.startTickMs = startMs;
  r.cpuTimeMs = cpuMs;
  r.imagePath = std::move(imagePath);
  r.commandLine = std::move(commandLine);
  return r;
}

// A report of the records, its header counting them.
inline report::Report ReportOf(std::vector<report::ReportRecord> records, uint64_t collectTickMs = 0) {
  report::Report rep;
  rep.header.collectTickMs = collectTickMs;
  rep.records = std::move(records);
  rep.header.recordCount = static_cast<uint32_t>(rep.records.size());
  return rep;
}

}  // namespace psp::test
