#include "tools/psp_report/report_inputs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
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

std::vector<std::string> ExpandGroup(const std::string& arg) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path(arg);
  if (fs::is_directory(path, ec) || FoldCase(path.extension().string()) == ".dat") return ExpandInputs({arg});
  std::ifstream list(path);
  if (!list) return {arg};
  std::vector<std::string> named;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const fs::path entry(line);
    named.push_back(entry.is_absolute() ? line : (path.parent_path() / entry).string());
  }
  return ExpandInputs(named);
}

std::string ErrorLine(const std::string& path, const report::ReadError& error) {
  return PrintableFromBytes(path) + ": " + error.what + " at byte " + std::to_string(error.offset);
}

int ForEachReport(const std::vector<std::string>& paths, std::ostream& errors,
                  const ReportSink& onReport) {
  int code = kExitOk;
  // The file's bytes and the decoded records keep their memory from one file
  // to the next: most records then decode without an allocation.
  std::vector<uint8_t> bytes;
  report::Report rep;
  for (const std::string& path : paths) {
    size_t count = 0;
    auto e = report::ReadFileBytes(path, bytes);
    if (!e)
      e = report::ParseReport(
          bytes, [&](const report::ReportHeader& h) { rep.header = h; },
          [&](const report::ReportRecord& r) {
            if (count < rep.records.size())
              rep.records[count] = r;
            else
              rep.records.push_back(r);
            ++count;
          });
    if (e) {
      errors << ErrorLine(path, *e) << '\n';
      code = kExitBadReport;
      continue;
    }
    rep.records.resize(count);
    onReport(path, rep);
  }
  return code;
}

}  // namespace psp::tool
