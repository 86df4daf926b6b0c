#include "driver/zproc_startup_perf_reporter.h"

#include <utility>

namespace psp {

ZProcStartupPerfReporter::ZProcStartupPerfReporter(Collection collected)
    : collection_(std::move(collected)) {}

ZProcStartupPerfReporter::~ZProcStartupPerfReporter() {
  // Each element owns its record; clearing destroys them first to last.
  collection_.records.clear();
  collection_.records.shrink_to_fit();
}

}  // namespace psp
