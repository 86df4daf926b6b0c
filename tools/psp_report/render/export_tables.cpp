#include "tools/psp_report/render/export_tables.h"

#include <array>
#include <string_view>

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

ReportFacts FactsOf(const std::string& path, const BootModel& model, ExportTable table) {
  ReportFacts f;
  f.file = PrintableFromBytes(path);
  f.upload = ParseUploadCopyName(path);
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
