#include "tools/psp_report/model/timeline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numeric>

#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/distinct_arguments.h"
#include "tools/psp_report/model/process_tree.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/saturating.h"
#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/utf8_text.h"
#include "tools/psp_report/text/value_text.h"

namespace psp::tool {
namespace {

// A window chosen from the data leaves this much of its span, and at least
// kMinMarginMs, on either side of the starts.
constexpr double kMarginFraction = 0.04;
constexpr double kMinMarginMs = 100;

// Drawn: a start that was taken and can be right.
bool Drawable(const BootRecord& r) { return r.usableStart; }

// Processes of one image launched by one parent: the unit a row shows.
struct Group {
  std::vector<size_t> members;  // record indices, start order
  std::vector<size_t> children;  // group indices, by first start
};

// Groups the records (in start order) that are siblings: of one image name
// in any case, and of one parent (parentKey: the parent record, or for a
// record without one its parent id).
std::vector<Group> GroupSiblings(const BootModel& model, const std::vector<size_t>& records,
                                 const std::vector<uint64_t>& parentKey, bool expand) {
  std::vector<Group> groups;
  std::map<std::pair<std::string, uint64_t>, size_t> byKey;
  for (size_t i : records) {
    if (expand) {
      groups.push_back({{i}, {}});
      continue;
    }
    const std::pair<std::string, uint64_t> key{model[i].names->key, parentKey[i]};
    const auto [it, fresh] = byKey.try_emplace(key, groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].members.push_back(i);
  }
  return groups;
}

// The forest of groups: roots first, then each group's children after it.
struct Forest {
  std::vector<Group> groups;
  std::vector<size_t> roots;
};

Forest BuildForest(const BootModel& model, bool expand) {
  const size_t n = model.size();
  std::vector<size_t> order;
  for (size_t i = 0; i < n; ++i)
    if (Drawable(model[i])) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return model[a].stored->startTickMs < model[b].stored->startTickMs;
  });
  // A parent that is not drawn (no start, or one that cannot be right) leaves its
  // children roots.
  const std::vector<size_t>& parentOf = model.parents();
  std::vector<std::vector<size_t>> childrenOf(n);
  std::vector<size_t> rootRecords;
  std::vector<uint64_t> parentKey(n);  // parent records above the range of ids
  for (size_t i : order) {
    const size_t p = parentOf[i];
    if (p != kNoParent && Drawable(model[p])) {
      childrenOf[p].push_back(i);
      parentKey[i] = (uint64_t{1} << 32) + p;
    } else {
      rootRecords.push_back(i);
      parentKey[i] = model[i].stored->parentProcessId;
    }
  }

  Forest forest;
  forest.groups = GroupSiblings(model, rootRecords, parentKey, expand);
  for (size_t g = 0; g < forest.groups.size(); ++g) forest.roots.push_back(g);
  // Breadth first: under a row, the children of all its processes, each
  // group of them siblings.
  for (size_t g = 0; g < forest.groups.size(); ++g) {
    std::vector<size_t> kids;
    for (size_t m : forest.groups[g].members) kids.insert(kids.end(), childrenOf[m].begin(), childrenOf[m].end());
    std::stable_sort(kids.begin(), kids.end(), [&](size_t a, size_t b) {
      return model[a].stored->startTickMs < model[b].stored->startTickMs;
    });
    std::vector<Group> made = GroupSiblings(model, kids, parentKey, expand);
    for (Group& child : made) {
      forest.groups[g].children.push_back(forest.groups.size());
      forest.groups.push_back(std::move(child));
    }
  }
  return forest;
}

TimelineMember MemberOf(const BootModel& model, size_t i) {
  const report::ReportRecord& r = *model[i].stored;
  return {i, r.processId, r.startTickMs, model[i].cpuMs()};
}

void Summarise(TimelineRow& row, const std::string& image) {
  row.firstStartMs = row.members.front().startMs;
  row.lastStartMs = row.members.back().startMs;
  row.cpuMs.reset();
  row.cpuUnknown = 0;
  for (const TimelineMember& m : row.members) {
    if (m.cpuMs)
      row.cpuMs = SaturatingAdd(row.cpuMs.value_or(0), *m.cpuMs);
    else
      ++row.cpuUnknown;
  }
  row.name = image;
  if (row.members.size() > 1) row.name += " \u00d7" + std::to_string(row.members.size());
  row.startText = SecondsFigure(static_cast<double>(row.firstStartMs), 3);
  if (row.lastStartMs != row.firstStartMs) row.startText += "\u2013" + SecondsFigure(static_cast<double>(row.lastStartMs), 3);
  row.startText += " s";
}

void Label(const BootModel& model, std::vector<TimelineRow>& rows) {
  std::map<std::string, std::vector<size_t>> byImage;
  for (size_t k = 0; k < rows.size(); ++k)
    byImage[model[rows[k].members.front().record].names->key].push_back(k);
  for (const auto& [image, peers] : byImage) {
    if (peers.size() < 2) continue;
    std::vector<ArgumentSets> sets;
    for (size_t k : peers) {
      std::vector<std::string> lines;
      for (const TimelineMember& m : rows[k].members) lines.push_back(model.CommandLine(m.record));
      sets.emplace_back(lines);
    }
    const std::vector<std::string> shown = DistinctArguments(sets);
    for (size_t j = 0; j < peers.size(); ++j) rows[peers[j]].distinct = shown[j];
  }
}

std::string ApartReason(const BootModel& model, const BootRecord& r) {
  if (!r.startMs()) {
    const std::string stage = StageWithError(*r.stored);
    return stage.empty() ? "no start time" : "no start time: " + stage;
  }
  return StartCannotBeRight(*r.stored, model.header().collectTickMs) + " (" + std::to_string(*r.startMs()) + " ms)";
}

// The first and last start of the records kept.
struct Span {
  bool empty = true;
  double first = 0, last = 0;
};

Span SpanOf(const BootModel& model, const std::vector<std::vector<size_t>>& kept) {
  Span span;
  for (const auto& k : kept)
    for (size_t m : k) {
      const double s = static_cast<double>(model[m].stored->startTickMs);
      span.first = span.empty ? s : std::min(span.first, s);
      span.last = span.empty ? s : std::max(span.last, s);
      span.empty = false;
    }
  return span;
}

double NiceStep(double spanMs, size_t maxCount) {
  const double count = static_cast<double>(std::max<size_t>(maxCount, 1));
  for (double s : AxisSteps())
    if (spanMs / s <= count) return s;
  const double day = 86400000;
  return std::ceil(spanMs / count / day) * day;
}

}  // namespace

std::string ParseTimeBound(std::string_view text, bool collectionAllowed, TimeBound& out) {
  if (collectionAllowed && text == "collection") {
    out = {true, 0};
    return "";
  }
  double seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  std::string what = "\"" + PrintableFromBytes(text) + "\"";
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds))
    return what + " is not a number of seconds" + (collectionAllowed ? " nor \"collection\"" : "");
  if (seconds < 0) return what + ": seconds from boot cannot be negative";
  if (seconds > kMaxBoundSeconds) return what + ": more than 1e9 seconds from boot";
  out = {false, seconds};
  return "";
}

std::string WindowError(const TimelineOptions& options, const report::ReportHeader& header) {
  if (!options.from || !options.until) {
    if (options.until && !options.until->collection && options.until->seconds == 0)
      return "--until 0: the window would end at boot";
    return "";
  }
  const double from = options.from->seconds;
  const double until = options.until->collection ? static_cast<double>(header.collectTickMs) / 1000
                                                 : options.until->seconds;
  if (from < until) return "";
  return "--from " + SecondsAsGiven(from) + " s must come before --until " + SecondsAsGiven(until) + " s" +
         (options.until->collection ? " (the collection)" : "");
}

Timeline BuildTimeline(const BootModel& model, const TimelineOptions& options) {
  Timeline t;
  t.order = options.order;
  for (size_t i = 0; i < model.size(); ++i) {
    const BootRecord& r = model[i];
    if (!Drawable(r)) t.apart.push_back({i, r.stored->processId, r.ShownName(), ApartReason(model, r)});
  }
  const Forest forest = BuildForest(model, options.expand);
  const size_t groupCount = forest.groups.size();

  // The processes that grep and the minimum CPU time select.
  auto selected = [&](size_t i) {
    if (!options.grep.empty() && !RecordMatches(*model[i].stored, options.grep)) return false;
    if (options.minCpuMs) {
      const auto cpu = model[i].cpuMs();
      if (!cpu || *cpu < *options.minCpuMs) return false;
    }
    return true;
  };
  std::vector<std::vector<size_t>> kept(groupCount);
  size_t drawable = 0;
  for (size_t g = 0; g < groupCount; ++g) {
    drawable += forest.groups[g].members.size();
    for (size_t m : forest.groups[g].members)
      if (selected(m)) kept[g].push_back(m);
  }
  size_t selectedCount = 0;
  for (const auto& k : kept) selectedCount += k.size();
  t.filteredOut = drawable - selectedCount;

  // A bound that was given leaves out what started beyond it, before top
  // picks among the rest.
  const double collection = static_cast<double>(model.header().collectTickMs);
  auto given = [&](const std::optional<TimeBound>& b, double otherwise) {
    return !b ? otherwise : b->collection ? collection : b->seconds * 1000;
  };
  const double givenFrom = given(options.from, -INFINITY), givenUntil = given(options.until, INFINITY);
  const Span selection = SpanOf(model, kept);
  for (auto& k : kept) {
    const size_t before = k.size();
    std::erase_if(k, [&](size_t m) {
      const double s = static_cast<double>(model[m].stored->startTickMs);
      return s < givenFrom || s > givenUntil;
    });
    t.outsideWindow += before - k.size();
  }
  if (options.top) {
    auto groupCpu = [&](size_t g) {
      int64_t sum = 0;
      for (size_t m : kept[g]) sum = SaturatingAdd(sum, model[m].cpuMs().value_or(0));
      return sum;
    };
    std::vector<size_t> ranked;
    for (size_t g = 0; g < groupCount; ++g)
      if (!kept[g].empty()) ranked.push_back(g);
    std::stable_sort(ranked.begin(), ranked.end(), [&](size_t a, size_t b) { return groupCpu(a) > groupCpu(b); });
    for (size_t k = *options.top; k < ranked.size(); ++k) {
      t.filteredOut += kept[ranked[k]].size();
      kept[ranked[k]].clear();
    }
  }

  // The bounds not given: around the starts drawn (or, when none is, those
  // selected), on the right side of a given bound.
  Span drawn = SpanOf(model, kept);
  if (drawn.empty) drawn = selection;
  const double margin = std::max(kMinMarginMs, kMarginFraction * (drawn.last - drawn.first));
  const double autoFrom = std::max(0.0, drawn.first - margin);
  const double autoUntil = drawn.last + margin;
  t.fromMs = !options.from ? (!options.until || autoFrom < givenUntil ? autoFrom : 0) : givenFrom;
  t.untilMs = !options.until ? (autoUntil > t.fromMs ? autoUntil : t.fromMs + (autoUntil - autoFrom)) : givenUntil;
  if (t.untilMs <= t.fromMs) t.untilMs = t.fromMs + 1000;  // only when the options were not checked
  if (collection >= t.fromMs && collection <= t.untilMs) t.collectionMs = collection;

  // Rows: in tree order every kept group with its ancestors; in start order
  // the kept groups by first start.
  auto makeRow = [&](size_t g, size_t depth, bool context) {
    TimelineRow row;
    for (size_t m : context ? forest.groups[g].members : kept[g]) row.members.push_back(MemberOf(model, m));
    row.depth = depth;
    row.context = context;
    Summarise(row, model[row.members.front().record].ShownName());
    return row;
  };
  if (options.order == TimelineOrder::kTree) {
    // Whether a group or one below it is kept, from the leaves up (children
    // always come after their parent in the forest).
    std::vector<bool> needed(groupCount);
    for (size_t g = groupCount; g-- > 0;) {
      needed[g] = !kept[g].empty();
      for (size_t c : forest.groups[g].children) needed[g] = needed[g] || needed[c];
    }
    std::vector<std::pair<size_t, size_t>> stack;  // group, depth
    for (auto it = forest.roots.rbegin(); it != forest.roots.rend(); ++it) stack.push_back({*it, 0});
    while (!stack.empty()) {
      const auto [g, depth] = stack.back();
      stack.pop_back();
      if (!needed[g]) continue;
      t.rows.push_back(makeRow(g, depth, kept[g].empty()));
      const auto& kids = forest.groups[g].children;
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, depth + 1});
    }
  } else {
    // Groups are numbered breadth first, so the start order needs a sort.
    for (size_t g = 0; g < groupCount; ++g)
      if (!kept[g].empty()) t.rows.push_back(makeRow(g, 0, false));
    std::stable_sort(t.rows.begin(), t.rows.end(),
                     [](const TimelineRow& a, const TimelineRow& b) { return a.firstStartMs < b.firstStartMs; });
  }
  for (const TimelineRow& row : t.rows) {
    if (!row.context) t.shown += row.members.size();
    if (!row.context && row.cpuMs) t.maxCpuMs = std::max(t.maxCpuMs, *row.cpuMs);
  }
  Label(model, t.rows);
  return t;
}

std::vector<double> AxisTicks(double fromMs, double untilMs, size_t maxCount) {
  std::vector<double> ticks;
  if (!(untilMs > fromMs)) return ticks;
  const double step = NiceStep(untilMs - fromMs, maxCount);
  for (double k = std::ceil(fromMs / step); k * step <= untilMs; ++k) ticks.push_back(k * step);
  return ticks;
}

const std::vector<double>& AxisSteps() {
  static const std::vector<double> kSteps = {
      1,       2,       5,       10,      20,       50,       100,      200,      500,
      1000,    2000,    5000,    10000,   15000,    30000,    60000,    120000,   300000,
      600000,  900000,  1800000, 3600000, 7200000,  10800000, 21600000, 43200000, 86400000};
  return kSteps;
}

int TickDecimals(double stepMs) { return stepMs >= 1000 ? 0 : stepMs >= 100 ? 1 : stepMs >= 10 ? 2 : 3; }

std::string TickText(double ms, double stepMs) { return SecondsText(ms, TickDecimals(stepMs)); }

}  // namespace psp::tool
