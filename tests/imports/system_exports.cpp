#include "tests/imports/system_exports.h"

#include <cctype>

namespace psp::pe {
namespace {

// Lower case and without ".dll": how the list and the loader compare names.
std::string LibraryKey(std::string_view library) {
  std::string key;
  for (char c : library) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dll") == 0) key.resize(key.size() - 4);
  return key;
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
    line.remove_prefix(1);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
    line.remove_suffix(1);
  return line;
}

}  // namespace

ExportList ExportList::Parse(std::string_view text) {
  ExportList list;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const size_t bang = line.find('!');
    if (bang == std::string_view::npos || bang == 0 || bang + 1 == line.size()) continue;
    const std::string library = LibraryKey(line.substr(0, bang));
    list.libraries_.insert(library);
    list.entries_.insert(library + "!" + std::string(line.substr(bang + 1)));
  }
  return list;
}

bool ExportList::HasLibrary(std::string_view library) const {
  return libraries_.count(LibraryKey(library)) != 0;
}

bool ExportList::Exports(std::string_view library, std::string_view function) const {
  return entries_.count(LibraryKey(library) + "!" + std::string(function)) != 0;
}

std::vector<std::string> ImportsMissingFrom(const ImageSummary& image, const ExportList& list) {
  std::vector<std::string> missing;
  for (const ImportedLibrary& library : image.imports) {
    if (!list.HasLibrary(library.name)) {
      missing.push_back(library.name + " (library not in the list)");
      continue;
    }
    for (const std::string& function : library.functions)
      if (!list.Exports(library.name, function)) missing.push_back(library.name + "!" + function);
    for (uint16_t ordinal : library.ordinals)
      missing.push_back(library.name + "!#" + std::to_string(ordinal));
  }
  return missing;
}

}  // namespace psp::pe
