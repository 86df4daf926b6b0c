#pragma once
// A list of what a system's libraries export, one "library!Function" a line
// (library in any case, with or without ".dll"; "#" starts a comment line),
// and the check of an image's imports against it.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/imports/pe_image.h"

namespace psp::pe {

class ExportList {
 public:
  static ExportList Parse(std::string_view text);

  bool HasLibrary(std::string_view library) const;
  // The library's name in any case; the function's name exactly.
  bool Exports(std::string_view library, std::string_view function) const;
  size_t size() const { return entries_.size(); }

 private:
  std::set<std::string> libraries_;
  std::set<std::string> entries_;  // "library!Function", library normalised
};

// Each import of the image the list does not hold, as "KERNEL32.dll!Name",
// a library the list does not know as "name.dll (library not in the list)",
// and each import by number (which no list of names can vouch for) as
// "name.dll!#12". Empty when the image would find everything it imports.
std::vector<std::string> ImportsMissingFrom(const ImageSummary& image, const ExportList& list);

}  // namespace psp::pe
