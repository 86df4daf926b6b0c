#include "tools/psp_report/model/boot_model.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "tools/psp_report/model/process_tree.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

std::string BootRecord::ShownName() const {
  return names->shown.empty() ? std::string(kNoImageName) : names->shown;
}

BootModel::BootModel(const report::Report& report)
    : report_(report), ownNames_(std::make_unique<ImageNameCache>()) {
  Derive(*ownNames_);
}

BootModel::BootModel(const report::Report& report, ImageNameCache& names) : report_(report) { Derive(names); }

void BootModel::Derive(ImageNameCache& names) {
  names.MakeRoom(report_.records.size());
  const uint64_t uptimeMs = report_.header.collectTickMs;
  records_.resize(report_.records.size());
  for (size_t i = 0; i < records_.size(); ++i) {
    const report::ReportRecord& r = report_.records[i];
    BootRecord& b = records_[i];
    b.stored = &r;
    b.measures = MeasuresOf(r);
    b.usableStart = b.measures.start && StartCannotBeRight(b.startMs(), uptimeMs).empty();
    b.names = &names.Of(r);
    b.collector = b.names->key == kCollectorImage;
  }
}

const std::vector<size_t>& BootModel::parents() const {
  if (!parents_) parents_ = FindParents(*this);
  return *parents_;
}

const std::vector<size_t>& BootModel::startOrder() const {
  if (!startOrder_) {
    std::vector<size_t> order(records_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    auto key = [&](size_t i) { return records_[i].startMs().value_or(INT64_MAX); };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    startOrder_ = std::move(order);
  }
  return *startOrder_;
}

const BootLandmarks& BootModel::landmarks() const {
  if (!landmarks_) landmarks_ = FindBootLandmarks(*this);
  return *landmarks_;
}

const std::string& BootModel::CommandLine(size_t i) const {
  if (!commandLines_) {
    std::vector<std::string> lines;
    lines.reserve(records_.size());
    for (const report::ReportRecord& r : report_.records) lines.push_back(ToPrintableUtf8(r.commandLine));
    commandLines_ = std::move(lines);
  }
  return (*commandLines_)[i];
}

}  // namespace psp::tool
