#include "tools/psp_report/process_tree.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "tools/psp_report/record_view.h"

namespace psp::tool {
namespace {

// Start used for ordering; records without one sort after all others.
int64_t OrderStart(const report::ReportRecord& r) {
  const auto s = StartMs(r);
  return s ? *s : INT64_MAX;
}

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

std::vector<size_t> StartOrder(const report::Report& report) {
  std::vector<size_t> order(report.records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return OrderStart(report.records[a]) < OrderStart(report.records[b]);
  });
  return order;
}

}  // namespace

std::vector<size_t> FindParents(const report::Report& report) {
  const auto& records = report.records;
  const size_t n = records.size();
  std::vector<size_t> parent(n, kNoParent);
  // Candidates per pid, in start order.
  std::unordered_map<uint32_t, std::vector<size_t>> byPid;
  for (size_t i : StartOrder(report))
    if (StartMs(records[i])) byPid[records[i].processId].push_back(i);

  Components components(n);
  for (size_t i = 0; i < n; ++i) {
    const auto& child = records[i];
    const auto childStart = StartMs(child);
    if (!childStart) continue;
    const auto it = byPid.find(child.parentProcessId);
    if (it == byPid.end()) continue;
    const std::vector<size_t>& candidates = it->second;
    // The last candidate that started no later than the child.
    auto after = std::upper_bound(candidates.begin(), candidates.end(), *childStart,
                                  [&](int64_t start, size_t c) { return start < OrderStart(records[c]); });
    // The latest one that is not the child itself; a link that would close a
    // loop leaves the child a root.
    while (after != candidates.begin()) {
      const size_t p = *--after;
      if (p == i) continue;
      if (components.Find(p) != components.Find(i)) {
        parent[i] = p;
        components.Join(i, p);
      }
      break;
    }
  }
  return parent;
}

std::vector<TreeRow> TreeOrder(const report::Report& report) {
  const size_t n = report.records.size();
  const std::vector<size_t> parent = FindParents(report);
  std::vector<std::vector<size_t>> children(n);
  std::vector<size_t> roots;
  for (size_t i : StartOrder(report)) (parent[i] == kNoParent ? roots : children[parent[i]]).push_back(i);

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
