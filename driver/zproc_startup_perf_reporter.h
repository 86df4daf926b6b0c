#pragma once
// The object that carries one run: its collection, the records and the
// header values the report files store.
#include <cstdint>
#include <string>

#include "common/status.h"
#include "driver/cycle_clock.h"
#include "format/collection.h"

namespace psp {

class ZProcStartupPerfReporter {
 public:
  ZProcStartupPerfReporter() = default;
  // A reporter for records collected elsewhere (tests): Run collects nothing
  // more unless they are none.
  explicit ZProcStartupPerfReporter(Collection collected);
  ~ZProcStartupPerfReporter();
  ZProcStartupPerfReporter(const ZProcStartupPerfReporter&) = delete;
  ZProcStartupPerfReporter& operator=(const ZProcStartupPerfReporter&) = delete;

  void SetMode(int32_t value) { mode_ = value; }

  // The report cycle: collect, write the local report, decide on an upload,
  // and on a sampled run hand a named copy to the uploader. 0, or E_FAIL
  // when the counter was out of range or the upload copy could not be created.
  Status Run();
  Status WriteLocalReport(const Collection& collection);
  bool ShouldUpload();
  bool IsUploadEnabled();
  int32_t ReadSeqNum();
  Status WriteSeqNum(int32_t n);

  // The cycle's files. E_FAIL (and out empty) when the product's directory is unknown.
  Status GetLocalReportPath(std::wstring& out);
  Status GetMergeFilePath(std::wstring& out);
  Status GetUploadCopyPath(std::wstring& out, int32_t n);

  // Starts the uploader on a report copy and waits for it; kUploaderLaunchStatus
  // in every case.
  Status LaunchUploader(const std::wstring& reportPath);

  // Tests replace the clocks; the program never does.
  void SetClock(const CycleClock& clock) { clock_ = clock; }

  int32_t mode() const { return mode_; }
  const Collection& collection() const { return collection_; }

 private:
  int32_t mode_ = 1;  // set by the entry; no operation of the program reads it
  // Owned from the collection until the reporter ends.
  Collection collection_;
  CycleClock clock_ = SystemCycleClock();
};

}  // namespace psp
