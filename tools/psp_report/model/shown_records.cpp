#include "tools/psp_report/model/shown_records.h"

#include <algorithm>
#include <optional>

#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/text/text_match.h"

namespace psp::tool {
namespace {

// The value a sort orders by; records without it come last.
std::optional<int64_t> SortValue(const BootRecord& r, SortKey key) {
  auto asSigned = [](std::optional<uint64_t> v) -> std::optional<int64_t> {
    if (!v) return std::nullopt;
    return static_cast<int64_t>(std::min<uint64_t>(*v, INT64_MAX));
  };
  switch (key) {
    case SortKey::kStart:
      return r.startMs();
    case SortKey::kCpu:
      return r.cpuMs();
    case SortKey::kRead:
      return asSigned(r.readBytes());
    case SortKey::kWrite:
      return asSigned(r.writeBytes());
  }
  return std::nullopt;
}

}  // namespace

std::vector<size_t> ShownRecords(const BootModel& model, const RecordSelection& options) {
  std::vector<size_t> shown;
  for (size_t i = 0; i < model.size(); ++i)
    if (options.grep.empty() || RecordMatches(*model[i].stored, options.grep)) shown.push_back(i);
  const bool ascending = options.sort == SortKey::kStart;
  std::stable_sort(shown.begin(), shown.end(), [&](size_t a, size_t b) {
    const auto va = SortValue(model[a], options.sort);
    const auto vb = SortValue(model[b], options.sort);
    if (!va || !vb) return va.has_value() && !vb.has_value();
    return ascending ? *va < *vb : *va > *vb;
  });
  if (options.top != 0 && shown.size() > options.top) shown.resize(options.top);
  return shown;
}

}  // namespace psp::tool
