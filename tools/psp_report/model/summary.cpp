#include "tools/psp_report/model/summary.h"

#include <algorithm>
#include <optional>

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

Summary::Entry& Summary::EntryOf(const report::ReportRecord& r) {
  const std::u16string_view stored = StoredImageName(r);
  if (auto it = byStoredName_.find(stored); it != byStoredName_.end()) return *it->second;
  // One-off names would grow this map without end; it only saves work.
  if (byStoredName_.size() >= (1 << 16)) byStoredName_.clear();
  std::string shown = ToPrintableUtf8(stored);
  std::string key = ImageKey(stored);
  Entry& e = images_[key];
  if (e.summary.key.empty()) e.summary.key = std::move(key);
  if (e.summary.name.empty() || shown > e.summary.name) e.summary.name = std::move(shown);
  byStoredName_.emplace(std::u16string(stored), &e);
  return e;
}

void Summary::Merge(const Summary& other) {
  reports_ += other.reports_;
  unnamed_ += other.unnamed_;
  for (const auto& [key, theirs] : other.images_) {
    ImageSummary& s = images_[key].summary;
    const ImageSummary& o = theirs.summary;
    if (s.name.empty() || o.name > s.name) s.name = o.name;
    s.key = o.key;
    s.reports += o.reports;
    s.records += o.records;
    s.failed += o.failed;
    s.missing += o.missing;
    s.startMs.Merge(o.startMs);
    s.cpuMs.Merge(o.cpuMs);
  }
}

void Summary::Add(const report::Report& report) {
  ++reports_;
  for (const auto& r : report.records) {
    if (r.imagePath.empty()) {
      ++unnamed_;
      continue;
    }
    Entry& e = EntryOf(r);
    ImageSummary& s = e.summary;
    if (e.lastReport != reports_) {
      e.lastReport = reports_;
      ++s.reports;
    }
    ++s.records;
    s.failed += r.failureStage != 0;
    auto start = StartMs(r);
    // Counted as boot's landmarks count them: not a start that cannot be right.
    if (start && !StartCannotBeRight(start, report.header.collectTickMs).empty()) start.reset();
    const auto cpu = CpuMs(r);
    if (start) s.startMs.Add(*start);
    if (cpu) s.cpuMs.Add(*cpu);
    s.missing += !(start && cpu);
  }
}

std::vector<const ImageSummary*> Summary::Rows(const SummaryOptions& options) const {
  const std::string needle = FoldCase(options.grep);
  std::vector<const ImageSummary*> out;
  for (const auto& [key, e] : images_)
    if (e.summary.reports >= options.minReports && key.find(needle) != std::string::npos)
      out.push_back(&e.summary);
  // Medians once each, not once per comparison.
  struct Keyed {
    std::optional<int64_t> median;
    const ImageSummary* s;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(out.size());
  for (const ImageSummary* s : out) {
    const Quantiles& q = options.sort == SummarySort::kCpu ? s->cpuMs : s->startMs;
    keyed.push_back({q.At(0.5), s});
  }
  const bool largestFirst = options.sort == SummarySort::kCpu;
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (options.sort == SummarySort::kCount && a.s->reports != b.s->reports) return a.s->reports > b.s->reports;
    if (options.sort != SummarySort::kCount) {
      if (a.median.has_value() != b.median.has_value()) return a.median.has_value();
      if (a.median && *a.median != *b.median) return largestFirst ? *a.median > *b.median : *a.median < *b.median;
    }
    return a.s->name < b.s->name;
  });
  out.clear();
  for (const Keyed& k : keyed) out.push_back(k.s);
  if (options.top != 0 && out.size() > options.top) out.resize(options.top);
  return out;
}

}  // namespace psp::tool
