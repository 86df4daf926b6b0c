#include "tools/psp_report/model/report_diff.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/saturating.h"
#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Whether s holds a GUID at at: 8-4-4-4-12 hex digits.
bool GuidAt(std::string_view s, size_t at) {
  static constexpr size_t kGroups[] = {8, 4, 4, 4, 12};
  for (size_t g = 0; g < std::size(kGroups); ++g) {
    for (size_t k = 0; k < kGroups[g]; ++k, ++at)
      if (at >= s.size() || !IsHex(s[at])) return false;
    if (g + 1 < std::size(kGroups) && (at >= s.size() || s[at++] != '-')) return false;
  }
  return true;
}
constexpr size_t kGuidLength = 36;

// The whole path, folded: the same image from the same place.
std::string PathKey(const BootRecord& r) { return FoldCase(ToUtf8(r.stored->imagePath)); }

bool Unnamed(const BootRecord& r) { return r.stored->imagePath.empty() && r.stored->commandLine.empty(); }

// How large a change is, for ordering; an absent one comes last.
int64_t ChangeSize(const std::optional<int64_t>& d) {
  if (!d) return -1;
  return *d == INT64_MIN ? INT64_MAX : (*d < 0 ? -*d : *d);
}

// Records of one report that are still to be matched, by a key, each list in
// start order (records without a start last).
using Groups = std::map<std::string, std::vector<size_t>>;

Groups GroupBy(const BootModel& model, const std::vector<size_t>& records, std::string (*key)(const BootRecord&)) {
  Groups groups;
  for (size_t i : records) groups[key(model[i])].push_back(i);
  for (auto& [k, list] : groups)
    std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) {
      const auto sa = model[a].startMs(), sb = model[b].startMs();
      return sa && (!sb || *sa < *sb);
    });
  return groups;
}

std::string ExactKey(const BootRecord& r) {
  return PathKey(r) + '\0' + NormalisedCommandLine(r.stored->commandLine);
}

// Pairs the records of equal keys in start order; what is left stays in
// oldLeft and newLeft.
void Pair(const BootModel& oldModel, const BootModel& newModel, std::vector<size_t>& oldLeft,
          std::vector<size_t>& newLeft, std::string (*key)(const BootRecord&), ReportDiff& diff) {
  const Groups olds = GroupBy(oldModel, oldLeft, key);
  Groups news = GroupBy(newModel, newLeft, key);
  oldLeft.clear();
  for (const auto& [k, oldList] : olds) {
    std::vector<size_t>& newList = news[k];
    const size_t both = std::min(oldList.size(), newList.size());
    for (size_t n = 0; n < both; ++n) {
      const BootRecord& a = oldModel[oldList[n]];
      const BootRecord& b = newModel[newList[n]];
      diff.matched.push_back({oldList[n], newList[n], Delta(a.startMs(), b.startMs()), Delta(a.cpuMs(), b.cpuMs())});
    }
    oldLeft.insert(oldLeft.end(), oldList.begin() + static_cast<ptrdiff_t>(both), oldList.end());
    newList.erase(newList.begin(), newList.begin() + static_cast<ptrdiff_t>(both));
  }
  newLeft.clear();
  for (const auto& [k, newList] : news) newLeft.insert(newLeft.end(), newList.begin(), newList.end());
}

std::vector<size_t> Named(const BootModel& model, size_t& unnamed) {
  std::vector<size_t> named;
  for (size_t i = 0; i < model.size(); ++i) {
    if (Unnamed(model[i]))
      ++unnamed;
    else
      named.push_back(i);
  }
  return named;
}

}  // namespace

std::optional<int64_t> Delta(std::optional<int64_t> a, std::optional<int64_t> b) {
  if (!a || !b) return std::nullopt;
  return SaturatingSub(*b, *a);
}

std::string NormalisedCommandLine(std::u16string_view commandLine) {
  const std::string folded = FoldCase(ToUtf8(commandLine));
  std::string out;
  out.reserve(folded.size());
  for (size_t i = 0; i < folded.size();) {
    const char c = folded[i];
    if (GuidAt(folded, i)) {
      i += kGuidLength;
    } else if (c == '"' || c == '{' || c == '}' || (c >= '0' && c <= '9')) {
      ++i;
    } else if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
      ++i;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int64_t LargestChange(const MatchedProcess& m) { return std::max(ChangeSize(m.startDelta), ChangeSize(m.cpuDelta)); }

ReportDiff DiffReports(const BootModel& oldModel, const BootModel& newModel) {
  ReportDiff diff;
  std::vector<size_t> oldLeft = Named(oldModel, diff.oldUnnamed);
  std::vector<size_t> newLeft = Named(newModel, diff.newUnnamed);
  Pair(oldModel, newModel, oldLeft, newLeft, ExactKey, diff);
  Pair(oldModel, newModel, oldLeft, newLeft, PathKey, diff);
  diff.gone = std::move(oldLeft);
  diff.added = std::move(newLeft);
  std::sort(diff.gone.begin(), diff.gone.end());
  std::sort(diff.added.begin(), diff.added.end());
  std::stable_sort(diff.matched.begin(), diff.matched.end(), [](const MatchedProcess& a, const MatchedProcess& b) {
    const int64_t la = LargestChange(a), lb = LargestChange(b);
    if (la != lb) return la > lb;
    return a.newRecord < b.newRecord;
  });
  return diff;
}

}  // namespace psp::tool
