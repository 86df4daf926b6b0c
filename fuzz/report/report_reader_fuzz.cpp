// Any bytes: the reader either decodes them or names a fault inside the input.
#include <cstdint>
#include <cstdlib>

#include "report/report_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  psp::report::Report report;
  auto error = psp::report::ParseReport({data, size}, report);
  if (error && error->offset > size) std::abort();
  if (!error) {
    uint64_t end = 96;
    for (const auto& r : report.records) {
      if (r.blockOffset != end) std::abort();
      end += r.blockSize;
    }
    if (end != size || report.records.size() != report.header.recordCount) std::abort();
  }
  return 0;
}
