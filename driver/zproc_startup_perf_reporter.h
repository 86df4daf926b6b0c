#pragma once
// The object that carries one run: the collected records and the header values.
#include <cstdint>
#include <string>

#include "collect/collection_target.h"
#include "collect/proc_startup_record.h"
#include "common/status.h"
#include "driver/cycle_clock.h"

namespace psp {

class ZProcStartupPerfReporter {
 public:
  ZProcStartupPerfReporter() = default;
  ~ZProcStartupPerfReporter();
  ZProcStartupPerfReporter(const ZProcStartupPerfReporter&) = delete;
  ZProcStartupPerfReporter& operator=(const ZProcStartupPerfReporter&) = delete;

  void SetMode(int32_t value) { mode_ = value; }

  // The report cycle: write the local report, decide on an upload, and on a
  // sampled run hand a named copy to the uploader. 0, or E_FAIL when the
  // counter was out of range or the upload copy could not be created.
  Status Run();
  Status WriteLocalReport();
  bool ShouldUpload();
  bool IsUploadEnabled();
  int32_t ReadSeqNum();
  Status WriteSeqNum(int32_t n);

  // The cycle's files. E_FAIL (and out empty) when the product's directory is unknown.
  Status GetLocalReportPath(std::wstring& out);
  Status GetMergeFilePath(std::wstring& out);
  Status GetUploadCopyPath(std::wstring& out, int32_t n);

  // Starts the uploader on a report copy and waits for it; 1 in every case.
  Status LaunchUploader(const std::wstring& reportPath);

  // Tests replace the clocks; the program never does.
  void SetClock(const CycleClock& clock) { clock_ = clock; }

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
  CycleClock clock_ = SystemCycleClock();
};

}  // namespace psp
