#include "tools/psp_report/model/report_inputs.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

namespace fs = std::filesystem;

std::string Utf8Of(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

std::vector<std::string> ExpandInputs(const std::vector<std::string>& args, std::ostream& warnings) {
  std::vector<std::string> out;
  for (const std::string& arg : args) {
    std::error_code ec;
    const fs::path folder(std::u8string(arg.begin(), arg.end()));
    if (!fs::is_directory(folder, ec)) {
      out.push_back(arg);
      continue;
    }
    std::vector<std::string> found;
    fs::directory_iterator it(folder, ec), end;
    if (ec) {
      out.push_back(arg);
      continue;
    }
    for (; it != end; it.increment(ec)) {
      if (ec) break;
      const fs::path& p = it->path();
      // Copies from Windows machines may carry the name in any case.
      if (FoldCase(Utf8Of(p.extension())) == ".dat" && it->is_regular_file(ec)) found.push_back(Utf8Of(p));
    }
    if (found.empty()) warnings << PrintableFromBytes(arg) << ": warning: no report (.dat file) in this folder\n";
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

std::optional<std::vector<std::string>> ExpandGroup(const std::string& arg, std::ostream& errors) {
  std::error_code ec;
  const fs::path path(std::u8string(arg.begin(), arg.end()));
  if (fs::is_directory(path, ec) || FoldCase(Utf8Of(path.extension())) == ".dat") return ExpandInputs({arg}, errors);
  std::vector<uint8_t> bytes;
  if (const auto e = report::ReadFileBytes(arg, bytes, kMaxListBytes)) {
    errors << PrintableFromBytes(arg) << ": cannot be read as a list of reports: " << e->what << '\n';
    return std::nullopt;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::string> named;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const fs::path entry(std::u8string(line.begin(), line.end()));
    named.push_back(entry.is_absolute() ? std::string(line) : Utf8Of(path.parent_path() / entry));
  }
  return ExpandInputs(named, errors);
}

std::string FailureReason(const report::ReadError& error) {
  if (error.systemError != 0) return error.what;
  return error.what + " at byte " + std::to_string(error.offset);
}

std::string ErrorLine(const std::string& path, const report::ReadError& error) {
  return PrintableFromBytes(path) + ": " + FailureReason(error);
}

std::optional<report::Report> LoadReportUpToFault(const std::string& path, std::ostream& errors, int& exitCode) {
  std::vector<uint8_t> bytes;
  report::Report report;
  bool headed = false;
  auto e = report::ReadFileBytes(path, bytes);
  if (!e)
    e = report::ParseReport(
        bytes,
        [&](const report::ReportHeader& h) {
          report.header = h;
          headed = true;
        },
        [&](const report::ReportRecord& r) { report.records.push_back(r); });
  if (!e) return report;
  exitCode = kExitBadReport;
  if (!headed) {
    errors << ErrorLine(path, *e) << '\n';
    return std::nullopt;
  }
  const size_t n = report.records.size();
  errors << ErrorLine(path, *e) << "; reading stopped there: " << n << (n == 1 ? " complete record" : " complete records")
         << " before it shown\n";
  return report;
}

std::optional<report::Report> LoadReport(const std::string& path, std::ostream& errors) {
  report::Report report;
  if (auto e = report::ReadReportFile(path, report)) {
    errors << ErrorLine(path, *e) << '\n';
    return std::nullopt;
  }
  return report;
}

int ForEachReport(const std::vector<std::string>& paths, std::ostream& errors,
                  const ReportSink& onReport, const FailureSink& onFailure) {
  int code = kExitOk;
  // The file's bytes and the decoded records keep their memory from one file
  // to the next: most records then decode without an allocation.
  std::vector<uint8_t> bytes;
  report::Report rep;
  for (const std::string& path : paths) {
    auto e = report::ReadFileBytes(path, bytes);
    if (!e) e = report::ParseReport(bytes, rep);
    if (e) {
      errors << ErrorLine(path, *e) << '\n';
      if (onFailure) onFailure(path, *e);
      code = kExitBadReport;
      continue;
    }
    onReport(path, rep);
  }
  return code;
}

}  // namespace psp::tool
