#pragma once
// The object that carries one run: the collected records and the header values.
#include <cstdint>

#include "collect/collection_target.h"
#include "collect/proc_startup_record.h"
#include "common/status.h"

namespace psp {

class ZProcStartupPerfReporter {
 public:
  ZProcStartupPerfReporter() = default;
  ~ZProcStartupPerfReporter();
  ZProcStartupPerfReporter(const ZProcStartupPerfReporter&) = delete;
  ZProcStartupPerfReporter& operator=(const ZProcStartupPerfReporter&) = delete;

  void SetMode(int32_t value) { mode_ = value; }

  // The report cycle.
  Status Run();

  int32_t mode() const { return mode_; }
  int32_t collectError() const { return collectError_; }
  uint64_t collectTickMs() const { return collectTickMs_; }
  uint64_t collectTime() const { return collectTime_; }
  const ProcStartupRecordList& records() const { return records_; }

  // What the collectors fill.
  CollectionTarget Target() {
    return CollectionTarget{records_, collectError_, collectTickMs_, collectTime_};
  }

 private:
  int32_t mode_ = 1;
  int32_t collectError_ = 0;
  uint64_t collectTickMs_ = 0;
  uint64_t collectTime_ = 0;
  ProcStartupRecordList records_;
};

}  // namespace psp
