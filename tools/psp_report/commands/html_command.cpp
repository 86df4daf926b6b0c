#include "tools/psp_report/commands/html_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/commands/command_line.h"
#include "tools/psp_report/commands/compare_command.h"
#include "tools/psp_report/render/compare_page.h"
#include "tools/psp_report/render/html_pages.h"
#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/render/report_page_data.h"
#include "tools/psp_report/model/upload_copy_name.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

using nlohmann::json;

template <typename T>
json Maybe(const std::optional<T>& v) {
  return v ? json(*v) : json(nullptr);
}

// The landmarks' names as the pages show them: the images, then the last start.
std::vector<std::string> LandmarkNames() {
  std::vector<std::string> names(kLandmarkImages.begin(), kLandmarkImages.end());
  names.emplace_back(kLastStartName);
  return names;
}

std::vector<Landmark> LandmarkList(const BootLandmarks& b) {
  std::vector<Landmark> list(b.landmarks.begin(), b.landmarks.end());
  list.push_back(b.lastStart);
  return list;
}

std::filesystem::path PathOf(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

std::string Utf8Of(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

template <typename Json>
void WritePage(const PageText& page, const Json& data, std::ostream& out) {
  out << page.head
      << ScriptSafeJson(data.dump(-1, ' ', false, json::error_handler_t::replace))
      << page.tail;
}

// Each group as "compare" reads it, its unreadable files kept for the page.
int ReadGroup(CompareGroup& group) {
  const auto files = ExpandGroup(group.name, std::cerr);
  if (!files) return kExitBadReport;
  group.files = files->size();
  return ForEachReport(
      *files, std::cerr, [&](const std::string&, const report::Report& r) { group.figures.Add(r); },
      [&](const std::string& path, const report::ReadError& e) {
        group.unreadable.emplace_back(PrintableFromBytes(path), FailureReason(e));
      });
}

}  // namespace

std::string ScriptSafeJson(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') out += "\\u003c";
    else if (c == '>') out += "\\u003e";
    else if (c == '&') out += "\\u0026";
    else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
             (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void WriteReportPage(const std::string& file, const report::Report& report, std::ostream& out) {
  WritePage(kReportPage, ReportPageData(file, report), out);
}

void FleetPage::Add(const std::string& file, const report::Report& report, const std::string& page) {
  summary_.Add(report);
  ReportRow row{PrintableFromBytes(file), page, report.header.collectTime, report.header.collectTickMs,
                report.header.collectError, FindBootLandmarks(report)};
  boot_.Add(file, row.landmarks);
  reports_.push_back(std::move(row));
}

void FleetPage::AddUnreadable(const std::string& file, const report::ReadError& error) {
  unreadable_.push_back({PrintableFromBytes(file), FailureReason(error)});
}

void FleetPage::Write(std::ostream& out) const {
  const std::vector<std::string> names = LandmarkNames();
  json landmarks = json::array();
  for (size_t k = 0; k < names.size(); ++k) {
    const Quantiles& q = k < kLandmarkImages.size() ? boot_.landmarks()[k].values : boot_.lastStart().values;
    landmarks.push_back({{"name", names[k]}, {"reports", q.count()}, {"p50", Maybe(q.At(0.5))},
                         {"p90", Maybe(q.At(0.9))}, {"approximate", q.approximate()}});
  }
  json images = json::array();
  for (const ImageSummary* s : summary_.Rows())
    images.push_back({
        {"name", s->name},
        {"reports", s->reports},
        {"records", s->records},
        {"failed", s->failed},
        {"missing", s->missing},
        {"startP50", Maybe(s->startMs.At(0.5))},
        {"startP90", Maybe(s->startMs.At(0.9))},
        {"cpuP50", Maybe(s->cpuMs.At(0.5))},
        {"cpuP90", Maybe(s->cpuMs.At(0.9))},
        {"approximate", s->startMs.approximate() || s->cpuMs.approximate()},
    });
  json reports = json::array();
  for (const ReportRow& r : reports_) {
    json marks = json::array();
    for (const Landmark& m : LandmarkList(r.landmarks)) marks.push_back(Maybe(m.startMs));
    const std::optional<UploadCopyName> upload = ParseUploadCopyName(r.file);
    reports.push_back({
        {"file", r.file},
        {"machineId", upload ? json(upload->machineId) : json(nullptr)},
        {"page", r.page.empty() ? json(nullptr) : json(r.page)},
        {"collectTimeUtc", r.collectTime != 0 ? json(UtcDate(r.collectTime)) : json(nullptr)},
        {"bootTimeUtc", r.landmarks.bootTime ? json(UtcDate(*r.landmarks.bootTime)) : json(nullptr)},
        {"collectTickMs", r.collectTickMs},
        {"records", r.landmarks.processes},
        {"failed", r.landmarks.failedRecords},
        {"collectError", r.collectError},
        {"landmarks", marks},
    });
  }
  json unreadable = json::array();
  for (const Unreadable& u : unreadable_) unreadable.push_back({{"file", u.file}, {"reason", u.reason}});
  WritePage(kFleetPage,
            json{{"files", reports_.size() + unreadable_.size()}, {"landmarkNames", names}, {"landmarks", landmarks},
             {"reports", reports}, {"unreadable", unreadable}, {"images", images},
             {"unnamedRecords", summary_.unnamed()}},
            out);
}

std::string ReportPagesFolder(const std::string& fleetPage) {
  const std::filesystem::path p = PathOf(fleetPage);
  return Utf8Of(p.parent_path() / (p.stem().u8string() + u8"_reports"));
}

namespace {

struct HtmlCommandOptions {
  std::vector<std::string> files;
  std::string output;
  bool compare = false;
  CompareOptions compareOptions;
};

}  // namespace

void AddHtmlCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<HtmlCommandOptions>();
  auto* command = app.add_subcommand("html", "A page to explore in a browser: of one report, or of a fleet");
  command->add_option("FILE", options->files,
                      "One report file (its own page), or folders and several files (the fleet's page)")
      ->required();
  command->add_option("-o,--output", options->output, "HTML file to write (default: standard output)");
  command->add_flag("--compare", options->compare,
                    "Two groups A B, as compare takes them: the page of their comparison");
  AddCompareOptions(*command, options->compareOptions);
  command->callback([options, &exitCode] {
    if (options->compare) {
      if (options->files.size() != 2) throw CLI::ValidationError("--compare", "takes two groups: A B");
      CompareGroup a{options->files[0]}, b{options->files[1]};
      const int codeA = ReadGroup(a);
      const int codeB = ReadGroup(b);
      const Comparison c = CompareFleets(a.figures, b.figures, options->compareOptions);
      const int written = WriteOutput(options->output, [&](std::ostream& out) {
        WritePage(kComparePage, ComparePageData(a, b, c, options->compareOptions), out);
      });
      exitCode = codeA != kExitOk ? codeA : codeB != kExitOk ? codeB : written;
      return;
    }
    const std::vector<std::string> inputs = ExpandInputs(options->files, std::cerr);
    // One file named as such gets its own page; a folder, even of one file, is a fleet.
    if (options->files.size() == 1 && inputs == options->files) {
      int read = kExitOk;
      const auto report = LoadReportUpToFault(inputs[0], std::cerr, read);
      if (!report) return void(exitCode = read);
      const int written =
          WriteOutput(options->output, [&](std::ostream& out) { WriteReportPage(inputs[0], *report, out); });
      exitCode = read != kExitOk ? read : written;
      return;
    }
    FleetPage fleet;
    // A page written to a file gets each report's page beside it; one on
    // standard output has nowhere to keep them.
    const bool toFile = !options->output.empty() && options->output != "-";
    const std::string folder = toFile ? ReportPagesFolder(options->output) : "";
    int pagesWritten = kExitOk;
    if (toFile) {
      std::error_code ec;
      // Only the folder of pages: a missing folder above it is the output's fault, said once.
      const bool made = std::filesystem::create_directory(PathOf(folder), ec);
      if (!made && !ec && !std::filesystem::is_directory(PathOf(folder), ec))
        ec = std::make_error_code(std::errc::not_a_directory);
      if (ec) {
        std::cerr << PrintableFromBytes(folder) << ": cannot be created: " << ec.message() << '\n';
        pagesWritten = kExitOutputFailed;
      }
    }
    const std::string linkFolder = Utf8Of(PathOf(folder).filename());
    size_t position = 0;
    const int read = ForEachReport(
        inputs, std::cerr,
        [&](const std::string& path, const report::Report& r) {
          const std::string name = std::to_string(++position) + ".html";
          std::string link;
          if (toFile && pagesWritten == kExitOk) {
            pagesWritten = WriteOutput(folder + "/" + name, [&](std::ostream& out) { WriteReportPage(path, r, out); });
            if (pagesWritten == kExitOk) link = linkFolder + "/" + name;
          }
          fleet.Add(path, r, link);
        },
        [&](const std::string& path, const report::ReadError& e) {
          ++position;
          fleet.AddUnreadable(path, e);
        });
    const int written = WriteOutput(options->output, [&](std::ostream& out) { fleet.Write(out); });
    exitCode = read != kExitOk ? read : written != kExitOk ? written : pagesWritten;
  });
}

}  // namespace psp::tool
