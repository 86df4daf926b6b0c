#include "tools/psp_report/distinct_arguments.h"

#include <algorithm>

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
  std::vector<std::string> shown(entries.size());
  for (size_t e = 0; e < entries.size(); ++e) {
    const std::vector<std::string>& words = entries[e].common;
    std::vector<size_t> others;  // entries not yet told apart
    for (size_t o = 0; o < entries.size(); ++o)
      if (o != e) others.push_back(o);
    std::vector<bool> chosen(words.size());
    while (!others.empty()) {
      size_t best = words.size(), bestCount = 0;
      for (size_t w = 0; w < words.size(); ++w) {
        if (chosen[w]) continue;
        const size_t count = static_cast<size_t>(std::count_if(
            others.begin(), others.end(), [&](size_t o) { return !entries[o].any.count(words[w]); }));
        if (count > bestCount || (count == bestCount && count > 0 && Preferred(words, w, best))) {
          best = w;
          bestCount = count;
        }
      }
      if (bestCount == 0) break;
      chosen[best] = true;
      std::erase_if(others, [&](size_t o) { return !entries[o].any.count(words[best]); });
    }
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
