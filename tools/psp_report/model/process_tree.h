#pragma once
// What launched what: the records of one report as a forest by parent id.
#include <cstddef>
#include <vector>

namespace psp::tool {

class BootModel;

inline constexpr size_t kNoParent = static_cast<size_t>(-1);

// Drawn trees and chains indent no deeper than this (three columns a level);
// deeper levels have their depth written out, so neither a hostile report
// nor a deep one pushes the command lines off the screen.
inline constexpr size_t kMaxTreeIndent = 12;
// The widest a process's label (image and failure) gets after its branches.
inline constexpr size_t kMaxProcessLabel = 80;

struct TreeRow {
  size_t record;  // index into the report's records
  size_t depth;   // 0 for a root
};

// Process ids are reused, so a record's parent is the record with its parent
// id that started no later than it (the latest such one). Failing that, a
// record with that id whose start is unknown (its record failed) is the
// parent when it is the only such one. A record without a start time has a
// parent only when a single record holds its parent id. Otherwise, or when no
// record has that id, it is a root. Returns each record's parent index, or
// kNoParent. BootModel::parents() keeps them.
std::vector<size_t> FindParents(const BootModel& model);

// Record indexes from the root of target's tree down to target, parents
// found as FindParents finds them (safe against reused ids).
std::vector<size_t> LaunchChain(const BootModel& model, size_t target);

// Every record once, depth first: roots and siblings in start order, each
// process followed by what it launched.
std::vector<TreeRow> TreeOrder(const BootModel& model);

}  // namespace psp::tool
