#pragma once
// Image names as the fleet commands group them: the last element of the
// image path, shown as printable UTF-8, grouped by its case-folded form.
// The same few hundred names recur in every report, so each distinct name is
// converted once and looked up by its stored UTF-16 form afterwards.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "report/report_reader.h"

namespace psp::tool {

// The last path element of the image path, as stored.
std::u16string_view StoredImageName(const report::ReportRecord& r);

struct ImageNames {
  std::string shown;  // printable UTF-8, as ImageName() gives it
  std::string text;   // UTF-8 as stored (control characters too), what exports write
  std::string key;    // text, case-folded: what groups records of one image
};

// The key of ImageNames for a stored name.
std::string ImageKey(std::u16string_view stored);

// Hash and equality that let a map keyed by std::u16string be searched with
// a std::u16string_view, without building a string for each look-up.
struct U16Hash {
  using is_transparent = void;
  size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
};
template <typename T>
using ByStoredName = std::unordered_map<std::u16string, T, U16Hash, std::equal_to<>>;

class ImageNameCache {
 public:
  // printable: text and key from the printable name, for what people read
  // (pages), where control and format characters must show.
  explicit ImageNameCache(bool printable = false) : printable_(printable) {}
  // The names of the record's image; valid until MakeRoom empties the cache.
  const ImageNames& Of(const report::ReportRecord& r);
  // Before the look-ups of a report's records: reports full of one-off names
  // would grow the cache without end, so past kMaxNames it starts again.
  void MakeRoom(size_t records);

 private:
  static constexpr size_t kMaxNames = 1 << 16;
  ByStoredName<ImageNames> names_;
  bool printable_;
};

}  // namespace psp::tool
