#pragma once
// The pages of "html", made at build time from the files in render/page/: a page is
// its head, the data as JSON, and its tail.
#include <string_view>

namespace psp::tool {

struct PageText {
  std::string_view head;  // up to the data block's content
  std::string_view tail;  // from the end of the data block
};

extern const PageText kReportPage;
extern const PageText kFleetPage;
extern const PageText kComparePage;
extern const PageText kTrendPage;

}  // namespace psp::tool
