#pragma once
// One report as every command and drawing takes it: each record with what
// is derived from it (which measures were taken, and so its start, CPU time
// and counters; whether its start can be right; the image's names; whether
// it is the collector), worked out once when the model is made; the start
// order, the tree, the landmarks and the printable command lines the first
// time they are asked for, then kept. A model is used by one thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/model/record_view.h"

namespace psp::tool {

struct BootRecord {
  const report::ReportRecord* stored = nullptr;  // as decoded
  const ImageNames* names = nullptr;             // of the image: shown, as stored, folded key
  MeasuresTaken measures;                        // which of the stored values were taken
  bool collector = false;                        // the collecting program's own record
  bool usableStart = false;  // taken, and it can be right (StartCannotBeRight): what landmarks, timelines and statistics count

  // The stored values that were taken; none for those that were not.
  std::optional<int64_t> startMs() const { return Taken<int64_t>(measures.start, stored->startTickMs); }
  std::optional<int64_t> cpuMs() const { return Taken<int64_t>(measures.cpu, stored->cpuTimeMs); }
  std::optional<uint64_t> readOps() const { return Taken<uint64_t>(measures.io, stored->readOperations); }
  std::optional<uint64_t> writeOps() const { return Taken<uint64_t>(measures.io, stored->writeOperations); }
  std::optional<uint64_t> readBytes() const { return Taken<uint64_t>(measures.io, stored->readBytes); }
  std::optional<uint64_t> writeBytes() const { return Taken<uint64_t>(measures.io, stored->writeBytes); }
  // The image name shown, kNoImageName when there is none.
  std::string ShownName() const;

 private:
  template <typename T>
  static std::optional<T> Taken(bool taken, T value) {
    return taken ? std::optional<T>(value) : std::nullopt;
  }
};

class BootModel {
 public:
  explicit BootModel(const report::Report& report);
  // names: a cache shared by the models of many reports (fleet commands),
  // which must outlive this model.
  BootModel(const report::Report& report, ImageNameCache& names);
  BootModel(const BootModel&) = delete;
  BootModel& operator=(const BootModel&) = delete;

  const report::Report& report() const { return report_; }
  const report::ReportHeader& header() const { return report_.header; }
  size_t size() const { return records_.size(); }
  const std::vector<BootRecord>& records() const { return records_; }
  const BootRecord& operator[](size_t i) const { return records_[i]; }

  // Each record's parent index, or kNoParent (process_tree.h).
  const std::vector<size_t>& parents() const;
  // Record indexes by start, records without one last (stable).
  const std::vector<size_t>& startOrder() const;
  const BootLandmarks& landmarks() const;
  // The command line as printable UTF-8.
  const std::string& CommandLine(size_t i) const;

 private:
  void Derive(ImageNameCache& names);

  const report::Report& report_;
  std::unique_ptr<ImageNameCache> ownNames_;
  std::vector<BootRecord> records_;
  mutable std::optional<std::vector<size_t>> parents_;
  mutable std::optional<std::vector<size_t>> startOrder_;
  mutable std::optional<BootLandmarks> landmarks_;
  mutable std::optional<std::vector<std::string>> commandLines_;
};

}  // namespace psp::tool
