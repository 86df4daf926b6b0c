#include "tools/psp_report/model/machine_history.h"

#include <algorithm>

#include "tools/psp_report/model/boot_history.h"
#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/compare_statistics.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/upload_copy_name.h"

namespace psp::tool {

void MachineHistory::Add(const std::string& path, const report::Report& report) {
  const auto copy = ParseUploadCopyName(path);
  const auto bootTime = BootTime(report.header);
  if (!copy || !bootTime || report.records.empty()) return;
  Boot boot{*bootTime, path, std::nullopt, {}};
  std::map<std::string, int64_t> first;
  const BootModel model(report, cache_);
  for (const BootRecord& r : model.records()) {
    if (r.stored->imagePath.empty() || r.collector) continue;
    const auto start = r.startMs();
    if (!start || *start < 0) continue;
    const ImageNames& n = *r.names;
    auto [name, added] = names_.try_emplace(n.key, n.shown);
    if (!added && n.shown > name->second) name->second = n.shown;
    auto [at, isNew] = first.try_emplace(n.key, *start);
    if (!isNew) at->second = std::min(at->second, *start);
  }
  if (const auto d = first.find(kDesktopKey); d != first.end()) boot.desktop = d->second;
  boot.starts.assign(first.begin(), first.end());
  machines_[copy->machineId].push_back(std::move(boot));
}

void MachineHistory::Merge(const MachineHistory& other) {
  for (const auto& [id, boots] : other.machines_) {
    auto& mine = machines_[id];
    mine.insert(mine.end(), boots.begin(), boots.end());
  }
  for (const auto& [key, shown] : other.names_) {
    auto [name, added] = names_.try_emplace(key, shown);
    if (!added && shown > name->second) name->second = shown;
  }
}

std::vector<LatestBoot> LatestAgainstUsual(const MachineHistory& history, size_t minEarlier) {
  std::vector<LatestBoot> out;
  for (const auto& [id, all] : history.machines()) {
    if (all.size() < minEarlier + 1) continue;
    std::vector<const MachineHistory::Boot*> boots;
    for (const auto& b : all) boots.push_back(&b);
    std::sort(boots.begin(), boots.end(), [](const auto* a, const auto* b) {
      return a->bootTime != b->bootTime ? a->bootTime < b->bootTime : a->file < b->file;
    });
    const MachineHistory::Boot& latest = *boots.back();
    boots.pop_back();
    LatestBoot l{id, latest.file, latest.bootTime, boots.size() + 1, latest.desktop, std::nullopt, {}, {}};
    std::vector<int64_t> desktops;
    for (const auto* b : boots)
      if (b->desktop) desktops.push_back(*b->desktop);
    if (!desktops.empty()) l.usualDesktopMs = NearestRank(desktops, 0.5);
    for (const auto& [key, start] : latest.starts) {
      std::vector<int64_t> earlier;
      for (const auto* b : boots) {
        const auto it = std::lower_bound(b->starts.begin(), b->starts.end(), key,
                                         [](const auto& s, const std::string& k) { return s.first < k; });
        if (it != b->starts.end() && it->first == key) earlier.push_back(it->second);
      }
      if (earlier.empty()) {
        l.added.emplace_back(history.names().at(key), start);
        continue;
      }
      // Later than on nine in ten of the earlier boots that had it (all of
      // them, below ten), and enough of them had it.
      if (earlier.size() < minEarlier || start <= NearestRank(earlier, 0.9)) continue;
      l.later.push_back({history.names().at(key), start, NearestRank(earlier, 0.5)});
    }
    std::sort(l.later.begin(), l.later.end(), [](const LaterImage& a, const LaterImage& b) {
      return a.LaterMs() != b.LaterMs() ? a.LaterMs() > b.LaterMs() : a.name < b.name;
    });
    std::sort(l.added.begin(), l.added.end());
    out.push_back(std::move(l));
  }
  std::sort(out.begin(), out.end(), [](const LatestBoot& a, const LatestBoot& b) {
    const auto x = a.LaterMs(), y = b.LaterMs();
    if (x.has_value() != y.has_value()) return x.has_value();
    if (x && *x != *y) return *x > *y;
    return a.machineId < b.machineId;
  });
  return out;
}

}  // namespace psp::tool
