#include "tools/psp_report/model/process_tree.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "tools/psp_report/model/boot_model.h"

namespace psp::tool {
namespace {

// Components of the forest built so far, to refuse a link that closes a loop
// (possible only between records with equal start ticks).
class Components {
 public:
  explicit Components(size_t n) : up_(n) { std::iota(up_.begin(), up_.end(), size_t{0}); }
  size_t Find(size_t i) {
    while (up_[i] != i) i = up_[i] = up_[up_[i]];
    return i;
  }
  void Join(size_t a, size_t b) { up_[Find(a)] = Find(b); }

 private:
  std::vector<size_t> up_;
};

}  // namespace

std::vector<size_t> FindParents(const BootModel& model) {
  const size_t n = model.size();
  auto orderStart = [&](size_t i) { return model[i].startMs().value_or(INT64_MAX); };
  std::vector<size_t> parent(n, kNoParent);
  // Candidates per pid, in start order.
  std::unordered_map<uint32_t, std::vector<size_t>> byPid;
  // Holders of each pid without a start time (their record failed), and how
  // many records hold each pid in all.
  std::unordered_map<uint32_t, std::vector<size_t>> unstartedByPid;
  std::unordered_map<uint32_t, size_t> holders;
  for (size_t i : model.startOrder()) {
    const uint32_t pid = model[i].stored->processId;
    (model[i].startMs() ? byPid : unstartedByPid)[pid].push_back(i);
    ++holders[pid];
  }

  // The only other record with the id, if there is just one.
  auto soleHolder = [&](const std::unordered_map<uint32_t, std::vector<size_t>>& map, uint32_t pid,
                        size_t child) -> size_t {
    const auto it = map.find(pid);
    if (it == map.end() || it->second.size() != 1 || it->second[0] == child) return kNoParent;
    return it->second[0];
  };

  Components components(n);
  auto link = [&](size_t child, size_t p) {
    // A link that would close a loop leaves the child a root.
    if (p == kNoParent || components.Find(p) == components.Find(child)) return;
    parent[child] = p;
    components.Join(child, p);
  };
  for (size_t i = 0; i < n; ++i) {
    const report::ReportRecord& child = *model[i].stored;
    const uint32_t ppid = child.parentProcessId;
    const auto childStart = model[i].startMs();
    if (!childStart) {
      // Without a start, only an id that one record holds is certain.
      if (holders[ppid] - (child.processId == ppid ? 1 : 0) == 1) {
        const size_t p = soleHolder(byPid, ppid, i);
        link(i, p != kNoParent ? p : soleHolder(unstartedByPid, ppid, i));
      }
      continue;
    }
    size_t found = kNoParent;
    if (const auto it = byPid.find(ppid); it != byPid.end()) {
      const std::vector<size_t>& candidates = it->second;
      // The last candidate that started no later than the child, not the child itself.
      auto after = std::upper_bound(candidates.begin(), candidates.end(), *childStart,
                                    [&](int64_t start, size_t c) { return start < orderStart(c); });
      while (after != candidates.begin() && found == kNoParent)
        if (const size_t p = *--after; p != i) found = p;
    }
    // A parent whose record failed has no start, but still its id.
    link(i, found != kNoParent ? found : soleHolder(unstartedByPid, ppid, i));
  }
  return parent;
}

std::vector<size_t> LaunchChain(const BootModel& model, size_t target) {
  const std::vector<size_t>& parent = model.parents();
  std::vector<size_t> chain;
  // The parents form a forest (no loops), so this ends at a root.
  for (size_t k = target; k != kNoParent; k = parent[k]) chain.push_back(k);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

std::vector<TreeRow> TreeOrder(const BootModel& model) {
  const size_t n = model.size();
  const std::vector<size_t>& parent = model.parents();
  std::vector<std::vector<size_t>> children(n);
  std::vector<size_t> roots;
  for (size_t i : model.startOrder()) (parent[i] == kNoParent ? roots : children[parent[i]]).push_back(i);

  std::vector<TreeRow> rows;
  rows.reserve(n);
  std::vector<TreeRow> stack;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, 0});
  while (!stack.empty()) {
    const TreeRow row = stack.back();
    stack.pop_back();
    rows.push_back(row);
    const auto& kids = children[row.record];
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, row.depth + 1});
  }
  return rows;
}

}  // namespace psp::tool
