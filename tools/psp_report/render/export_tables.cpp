#include "tools/psp_report/render/export_tables.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

namespace {

// The path with "/" between its parts on every system, so that the exports of
// both builds join on it: Windows takes either separator, and its paths come
// from the folder listing with backslashes.
std::string PortablePath(const std::string& path) {
#if defined(_WIN32)
  std::string portable = path;
  std::replace(portable.begin(), portable.end(), '\\', '/');
  return portable;
#else
  return path;
#endif
}

}  // namespace

ReportFacts FactsOf(const std::string& path, const BootModel& model, ExportTable table) {
  ReportFacts f;
  f.file = PrintableFromBytes(PortablePath(path));
  f.upload = ParseUploadCopyName(path);
  f.recordsRead = model.size();
  f.bootTime = BootTime(model.header());
  if (table == ExportTable::kReports) f.landmarks = model.landmarks();
  return f;
}

const std::string& LandmarkColumn(size_t landmark) {
  static const auto kNames = [] {
    std::array<std::string, kLandmarkImages.size()> names;
    for (size_t k = 0; k < names.size(); ++k) {
      const std::string_view image = kLandmarkImages[k];
      names[k] = std::string(image.substr(0, image.find('.'))) + "StartMs";
    }
    return names;
  }();
  return kNames.at(landmark);
}

}  // namespace psp::tool
