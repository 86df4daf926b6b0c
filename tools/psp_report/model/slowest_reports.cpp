#include "tools/psp_report/model/slowest_reports.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace psp::tool {

std::vector<size_t> SlowestReports(size_t reports, const std::function<const BootLandmarks&(size_t)>& landmarksOf,
                                   size_t count) {
  constexpr size_t kLandmarks = kLandmarkImages.size() + 1;
  auto markOf = [&](size_t report, size_t k) -> const Landmark& {
    const BootLandmarks& b = landmarksOf(report);
    return k < kLandmarkImages.size() ? b.landmarks[k] : b.lastStart;
  };
  // Each landmark's reports, latest first; no landmark gives more than count.
  std::vector<std::vector<std::pair<int64_t, size_t>>> latest(kLandmarks);
  for (size_t k = 0; k < kLandmarks; ++k) {
    for (size_t i = 0; i < reports; ++i)
      if (const auto ms = markOf(i, k).startMs) latest[k].emplace_back(*ms, i);
    const auto later = [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; };
    const size_t kept = std::min(count, latest[k].size());
    std::partial_sort(latest[k].begin(), latest[k].begin() + static_cast<std::ptrdiff_t>(kept), latest[k].end(), later);
    latest[k].resize(kept);
  }
  std::vector<size_t> chosen;
  std::vector<bool> taken(reports, false);
  std::vector<size_t> next(kLandmarks, 0);  // next[k]: where landmark k's list goes on
  for (bool more = true; more && chosen.size() < count;) {
    more = false;
    for (size_t k = 0; k < kLandmarks && chosen.size() < count; ++k) {
      while (next[k] < latest[k].size() && taken[latest[k][next[k]].second]) ++next[k];
      if (next[k] == latest[k].size()) continue;
      const size_t report = latest[k][next[k]++].second;
      taken[report] = true;
      chosen.push_back(report);
      more = true;
    }
  }
  return chosen;
}

}  // namespace psp::tool
