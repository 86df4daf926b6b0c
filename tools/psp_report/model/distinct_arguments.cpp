#include "tools/psp_report/model/distinct_arguments.h"

#include <algorithm>
#include <map>

namespace psp::tool {
namespace {

bool IsOption(const std::string& word) { return !word.empty() && (word[0] == '-' || word[0] == '/'); }

// Between words that tell as many apart: an argument before the program's
// path, a value before an option (it is shown with its option anyway), then
// the shorter.
bool Preferred(const std::vector<std::string>& words, size_t a, size_t b) {
  if ((a == 0) != (b == 0)) return b == 0;
  if (IsOption(words[a]) != IsOption(words[b])) return !IsOption(words[a]);
  return words[a].size() < words[b].size();
}


using Holders = std::map<std::string, std::vector<size_t>>;

// The words of entry e that tell it from the most others, greedily, until
// every other is told apart or no word tells more: each choice weighs each
// word against each entry left, so this is for a few entries only.
std::vector<bool> TellingApart(const std::vector<ArgumentSets>& entries, Holders& holders, size_t e) {
  const std::vector<std::string>& words = entries[e].common;
  std::vector<bool> chosen(words.size());
  size_t best = words.size();
  for (size_t w = 0; w < words.size(); ++w) {
    const size_t tells = entries.size() - holders[words[w]].size();
    const size_t bestTells = best == words.size() ? 0 : entries.size() - holders[words[best]].size();
    if (tells > bestTells || (tells == bestTells && tells > 0 && Preferred(words, w, best))) best = w;
  }
  if (best == words.size()) return chosen;  // every word is everyone's (or there are no others)
  chosen[best] = true;
  std::vector<size_t> others;  // entries not yet told apart
  for (size_t o : holders[words[best]])
    if (o != e) others.push_back(o);
  while (!others.empty()) {
    size_t next = words.size(), nextCount = 0;
    for (size_t w = 0; w < words.size(); ++w) {
      if (chosen[w]) continue;
      const size_t count = static_cast<size_t>(std::count_if(
          others.begin(), others.end(), [&](size_t o) { return !entries[o].any.count(words[w]); }));
      if (count > nextCount || (count == nextCount && count > 0 && Preferred(words, w, next))) {
        next = w;
        nextCount = count;
      }
    }
    if (nextCount == 0) break;
    chosen[next] = true;
    std::erase_if(others, [&](size_t o) { return !entries[o].any.count(words[next]); });
  }
  return chosen;
}

// For many entries: the few words of entry e that the fewest others have,
// from the counts alone, so the cost grows with the words, not with the
// square of the entries.
std::vector<bool> Rarest(const std::vector<ArgumentSets>& entries, Holders& holders, size_t e) {
  const std::vector<std::string>& words = entries[e].common;
  std::vector<size_t> order;
  for (size_t w = 0; w < words.size(); ++w)
    if (holders[words[w]].size() < entries.size()) order.push_back(w);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const size_t ha = holders[words[a]].size(), hb = holders[words[b]].size();
    return ha != hb ? ha < hb : Preferred(words, a, b);
  });
  std::vector<bool> chosen(words.size());
  for (size_t k = 0; k < std::min(order.size(), kMaxRarestWords); ++k) chosen[order[k]] = true;
  return chosen;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : commandLine) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

ArgumentSets::ArgumentSets(const std::vector<std::string>& commandLines) {
  for (size_t k = 0; k < commandLines.size(); ++k) {
    const std::vector<std::string> words = SplitCommandLine(commandLines[k]);
    const std::set<std::string> these(words.begin(), words.end());
    if (k == 0) {
      for (const std::string& w : words)
        if (std::find(common.begin(), common.end(), w) == common.end()) common.push_back(w);
    } else {
      std::erase_if(common, [&](const std::string& w) { return !these.count(w); });
    }
    any.insert(these.begin(), these.end());
  }
}

std::vector<std::string> DistinctArguments(const std::vector<ArgumentSets>& entries) {
  // Which entries have each word: the first choice of every entry comes from
  // these counts, so only the entries left after it are walked.
  std::map<std::string, std::vector<size_t>> holders;
  for (size_t e = 0; e < entries.size(); ++e)
    for (const std::string& w : entries[e].any) holders[w].push_back(e);
  const bool compared = entries.size() <= kMaxEntriesCompared;

  std::vector<std::string> shown(entries.size());
  for (size_t e = 0; e < entries.size(); ++e) {
    const std::vector<std::string>& words = entries[e].common;
    const std::vector<bool> chosen = compared ? TellingApart(entries, holders, e) : Rarest(entries, holders, e);
    std::string text;
    for (size_t w = 0; w < words.size(); ++w) {
      if (!chosen[w]) continue;
      const bool withOption = w > 0 && !IsOption(words[w]) && IsOption(words[w - 1]) && !chosen[w - 1];
      if (!text.empty()) text += ' ';
      if (withOption) text += words[w - 1] + ' ';
      text += words[w];
    }
    shown[e] = text;
  }
  return shown;
}

}  // namespace psp::tool
