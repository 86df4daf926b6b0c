#pragma once
// What tells processes of one image apart: the fewest, shortest arguments
// of a command line that the others do not have.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace psp::tool {

// Words of a command line as the usual Windows rule splits it: spaces and
// tabs separate, double quotes group and are dropped.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The command lines behind one row of a picture (several for a collapsed row).
struct ArgumentSets {
  std::vector<std::string> common;  // words every one of them has, in order of the first
  std::set<std::string> any;        // words any of them has
  explicit ArgumentSets(const std::vector<std::string>& commandLines);
};

// For each entry, the words to show so that each entry differs from every
// other: words of its own common set missing from another's any set, chosen
// greedily (the word telling it from the most others first; on ties an
// argument before the program, a value before an option, then the
// shorter), shown in command-line order, a value with the option before it
// ("-k netsvcs"). "" for an entry nothing tells apart.
// Beyond kMaxEntriesCompared entries, weighing every word of each against
// every other entry would cost the square of their number (a crafted report
// of a thousand lines of one image took minutes): each entry then shows its
// kMaxRarestWords words that the fewest others have.
inline constexpr size_t kMaxEntriesCompared = 64;
inline constexpr size_t kMaxRarestWords = 3;
std::vector<std::string> DistinctArguments(const std::vector<ArgumentSets>& entries);

}  // namespace psp::tool
