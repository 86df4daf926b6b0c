// Any bytes: the reader either names a fault inside the input or decodes
// them, and then the file is exactly what an independent encoder makes of
// what it decoded: no byte was skipped, misread or taken on trust.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "report/report_reader.h"
#include "tests/support/report_bytes.h"

namespace {

std::vector<uint8_t> Encode(const psp::report::Report& report) {
  const auto& h = report.header;
  psp::test::ReportBytes out;
  out.Header(h.recordCount, h.collectError, h.collectTickMs, h.collectTime, h.formatVersion,
             h.magic);
  for (const auto& r : report.records) out.Record(r);
  return out.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  psp::report::Report report;
  auto error = psp::report::ParseReport({data, size}, report);
  if (error) {
    if (error->offset > size || error->what.empty()) std::abort();
    return 0;
  }
  if (report.records.size() != report.header.recordCount) std::abort();
  uint64_t end = 96;
  for (const auto& r : report.records) {
    if (r.blockOffset != end) std::abort();
    end += r.blockSize;
  }
  if (end != size) std::abort();
  if (Encode(report) != std::vector<uint8_t>(data, data + size)) std::abort();
  return 0;
}
