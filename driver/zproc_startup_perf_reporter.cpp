#include "driver/zproc_startup_perf_reporter.h"

namespace psp {

ZProcStartupPerfReporter::~ZProcStartupPerfReporter() {
  // Each element owns its record; clearing destroys them first to last.
  records_.clear();
  records_.shrink_to_fit();
}

}  // namespace psp
