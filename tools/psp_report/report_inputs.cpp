#include "tools/psp_report/report_inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tools/psp_report/text_match.h"
#include "tools/psp_report/utf8_text.h"

namespace psp::tool {

std::vector<std::string> ExpandInputs(const std::vector<std::string>& args) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  for (const std::string& arg : args) {
    std::error_code ec;
    if (!fs::is_directory(arg, ec)) {
      out.push_back(arg);
      continue;
    }
    std::vector<std::string> found;
    fs::directory_iterator it(arg, ec), end;
    if (ec) {
      out.push_back(arg);
      continue;
    }
    for (; it != end; it.increment(ec)) {
      if (ec) break;
      const fs::path& p = it->path();
      // Copies from Windows machines may carry the name in any case.
      if (FoldCase(p.extension().string()) == ".dat" && it->is_regular_file(ec)) found.push_back(p.string());
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

std::string ErrorLine(const std::string& path, const report::ReadError& error) {
  return PrintableFromBytes(path) + ": " + error.what + " at byte " + std::to_string(error.offset);
}

int ForEachReport(const std::vector<std::string>& paths, std::ostream& errors,
                  const ReportSink& onReport) {
  int code = kExitOk;
  report::Report rep;
  for (const std::string& path : paths) {
    if (auto e = report::ReadReportFile(path, rep)) {
      errors << ErrorLine(path, *e) << '\n';
      code = kExitBadReport;
      continue;
    }
    onReport(path, rep);
  }
  return code;
}

}  // namespace psp::tool
