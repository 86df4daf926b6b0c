#include "tools/psp_report/model/shown_records.h"

#include <algorithm>
#include <optional>

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/text_match.h"

namespace psp::tool {
namespace {

// The value a sort orders by; records without it come last.
std::optional<int64_t> SortValue(const report::ReportRecord& r, SortKey key) {
  auto asSigned = [](std::optional<uint64_t> v) -> std::optional<int64_t> {
    if (!v) return std::nullopt;
    return static_cast<int64_t>(std::min<uint64_t>(*v, INT64_MAX));
  };
  switch (key) {
    case SortKey::kStart:
      return StartMs(r);
    case SortKey::kCpu:
      return CpuMs(r);
    case SortKey::kRead:
      return asSigned(ReadBytes(r));
    case SortKey::kWrite:
      return asSigned(WriteBytes(r));
  }
  return std::nullopt;
}

}  // namespace

std::vector<size_t> ShownRecords(const report::Report& report, const RecordSelection& options) {
  std::vector<size_t> shown;
  for (size_t i = 0; i < report.records.size(); ++i)
    if (options.grep.empty() || RecordMatches(report.records[i], options.grep)) shown.push_back(i);
  const bool ascending = options.sort == SortKey::kStart;
  std::stable_sort(shown.begin(), shown.end(), [&](size_t a, size_t b) {
    const auto va = SortValue(report.records[a], options.sort);
    const auto vb = SortValue(report.records[b], options.sort);
    if (!va || !vb) return va.has_value() && !vb.has_value();
    return ascending ? *va < *vb : *va > *vb;
  });
  if (options.top != 0 && shown.size() > options.top) shown.resize(options.top);
  return shown;
}

}  // namespace psp::tool
