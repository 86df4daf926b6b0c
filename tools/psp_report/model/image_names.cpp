#include "tools/psp_report/model/image_names.h"

#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

std::u16string_view StoredImageName(const report::ReportRecord& r) {
  const std::u16string_view path = r.imagePath;
  size_t start = path.size();
  while (start > 0 && path[start - 1] != u'\\' && path[start - 1] != u'/') --start;
  return path.substr(start);
}

std::string ImageKey(std::u16string_view stored) { return FoldCase(ToUtf8(stored)); }

const ImageNames& ImageNameCache::Of(const report::ReportRecord& r) {
  const std::u16string_view stored = StoredImageName(r);
  if (auto it = names_.find(stored); it != names_.end()) return it->second;
  ImageNames n;
  n.shown = ToPrintableUtf8(stored);
  n.text = printable_ ? n.shown : ToUtf8(stored);
  n.key = FoldCase(n.text);
  return names_.emplace(std::u16string(stored), std::move(n)).first->second;
}

void ImageNameCache::MakeRoom(size_t records) {
  if (names_.size() + records > kMaxNames) names_.clear();
}

}  // namespace psp::tool
