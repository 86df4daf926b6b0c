#include "tools/psp_report/plot_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/psp_report/process_tree.h"
#include "tools/psp_report/record_view.h"
#include "tools/psp_report/command_line.h"
#include "tools/psp_report/report_inputs.h"
#include "tools/psp_report/utf8_text.h"

namespace psp::tool {
namespace {

constexpr double kWidth = 1400;
constexpr double kLabelWidth = 330;
constexpr double kChartLeft = kLabelWidth + 10;
constexpr double kChartRight = kWidth - 20;
constexpr double kTop = 70;
constexpr double kRowHeight = 14;
constexpr double kBarHeight = 10;
constexpr double kIndent = 10;
constexpr size_t kMaxIndentLevels = 16;
constexpr double kCharWidth = 6.2;  // of the 11px label font, roughly

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// A grid step in ms giving at most about 15 lines over the span.
double GridStepMs(double spanMs) {
  static const double kSteps[] = {100,    200,    500,    1000,    2000,    5000,
                                  10000,  20000,  30000,  60000,   120000,  300000,
                                  600000, 1200000, 1800000, 3600000, 7200000, 21600000,
                                  43200000, 86400000};
  for (double s : kSteps)
    if (spanMs / s <= 15) return s;
  const double day = 86400000;
  return std::ceil(spanMs / 15 / day) * day;
}

std::string SecondsLabel(double ms) {
  char buf[32];
  if (std::fmod(ms, 1000) == 0)
    std::snprintf(buf, sizeof buf, "%.0f s", ms / 1000);
  else
    std::snprintf(buf, sizeof buf, "%.1f s", ms / 1000);
  return buf;
}

// From light to dark blue as the CPU time grows (log scale against the largest).
std::string CpuColour(double fraction) {
  const double f = std::clamp(fraction, 0.0, 1.0);
  auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", mix(0xd6, 0x08), mix(0xe6, 0x30), mix(0xf5, 0x6b));
  return buf;
}

double CpuFraction(int64_t cpuMs, int64_t maxCpuMs) {
  if (maxCpuMs <= 0 || cpuMs <= 0) return 0;
  return std::log1p(static_cast<double>(cpuMs)) / std::log1p(static_cast<double>(maxCpuMs));
}

std::string CutLabel(const std::string& s, double room) {
  const auto fits = static_cast<size_t>(std::max(1.0, room / kCharWidth));
  return FitToWidth(s, fits);
}

}  // namespace

std::string XmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // U+FFFE and U+FFFF are not characters XML admits.
        if (static_cast<unsigned char>(c) == 0xEF && i + 2 < utf8.size() &&
            static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
          out += "\xEF\xBF\xBD";
          i += 2;
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
          out += "\xEF\xBF\xBD";
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

void Plot(const report::Report& report, const PlotOptions& options, std::ostream& out) {
  std::vector<TreeRow> rows;
  int64_t lastStart = 0;
  int64_t maxCpu = 0;
  for (const TreeRow& row : TreeOrder(report)) {
    const auto& r = report.records[row.record];
    const auto start = StartMs(r);
    if (!start) continue;
    rows.push_back(row);
    lastStart = std::max(lastStart, *start);
    if (const auto cpu = CpuMs(r)) maxCpu = std::max(maxCpu, *cpu);
  }
  const size_t unmeasured = report.records.size() - rows.size();
  const double endMs =
      options.untilMs != 0
          ? static_cast<double>(options.untilMs)
          : std::max({1000.0, static_cast<double>(report.header.collectTickMs), static_cast<double>(lastStart)});
  const double chartWidth = kChartRight - kChartLeft;
  auto x = [&](double ms) { return kChartLeft + std::clamp(ms, 0.0, endMs) / endMs * chartWidth; };
  const double chartBottom = kTop + kRowHeight * static_cast<double>(rows.size());
  const double height = chartBottom + 70;

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(kWidth) << "\" height=\""
      << Num(height) << "\" viewBox=\"0 0 " << Num(kWidth) << ' ' << Num(height)
      << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

  std::string heading = options.title.empty() ? "Start-up" : "Start-up: " + PrintableFromBytes(options.title);
  out << "<text x=\"10\" y=\"22\" font-size=\"15\" font-weight=\"bold\">" << XmlEscape(heading)
      << "</text>\n";
  std::string sub = std::to_string(rows.size()) + " processes, collected " +
                    UtcDate(report.header.collectTime) + " at uptime " +
                    Uptime(report.header.collectTickMs);
  if (unmeasured != 0) sub += "; " + std::to_string(unmeasured) + " without a start time not drawn";
  out << "<text x=\"10\" y=\"40\" fill=\"#444444\">" << XmlEscape(sub) << "</text>\n";

  // Grid and time axis, labelled above and below the rows.
  const double step = GridStepMs(endMs);
  out << "<g class=\"axis\" stroke=\"#dddddd\">\n";
  for (double t = 0; t <= endMs + 0.5; t += step)
    out << "<line x1=\"" << Num(x(t)) << "\" y1=\"" << Num(kTop - 6) << "\" x2=\"" << Num(x(t))
        << "\" y2=\"" << Num(chartBottom + 4) << "\"/>\n";
  out << "</g>\n<g class=\"axis-labels\" fill=\"#444444\" text-anchor=\"middle\">\n";
  for (double t = 0; t <= endMs + 0.5; t += step) {
    const std::string label = SecondsLabel(t);
    out << "<text x=\"" << Num(x(t)) << "\" y=\"" << Num(kTop - 10) << "\">" << label << "</text>\n";
    out << "<text x=\"" << Num(x(t)) << "\" y=\"" << Num(chartBottom + 16) << "\">" << label
        << "</text>\n";
  }
  out << "</g>\n";
  out << "<line x1=\"" << Num(x(endMs)) << "\" y1=\"" << Num(kTop - 6) << "\" x2=\"" << Num(x(endMs))
      << "\" y2=\"" << Num(chartBottom + 4) << "\" stroke=\"#cc3333\" stroke-dasharray=\"4 3\">"
      << "<title>" << (options.untilMs != 0 ? "end of the axis at " : "collection at ") << Num(endMs / 1000)
      << " s</title></line>\n";

  out << "<g class=\"rows\">\n";
  for (size_t k = 0; k < rows.size(); ++k) {
    const auto& r = report.records[rows[k].record];
    const double y = kTop + kRowHeight * static_cast<double>(k);
    const int64_t start = *StartMs(r);
    const auto cpu = CpuMs(r);
    const bool negative = HasNegativeStart(r);

    std::string title = ImageName(r) + "  pid " + std::to_string(r.processId) + "  parent " +
                        std::to_string(r.parentProcessId) + "\nstart " + std::to_string(start) +
                        " ms" + (negative ? " (negative start tick: cannot be right)" : "") +
                        "  cpu " + (cpu ? std::to_string(*cpu) + " ms" : std::string("n/a"));
    const std::string stage = StageWithError(r);
    if (!stage.empty()) title += "  failure " + stage;
    title += "\n" + ToPrintableUtf8(r.imagePath) + "\n" + ToPrintableUtf8(r.commandLine);

    out << "<g><title>" << XmlEscape(title) << "</title>";
    if (k % 2 == 1)
      out << "<rect x=\"0\" y=\"" << Num(y) << "\" width=\"" << Num(kWidth) << "\" height=\""
          << Num(kRowHeight) << "\" fill=\"#f4f4f4\"/>";
    const double barX = x(static_cast<double>(start));
    const double barW = std::max(1.0, x(endMs) - barX);
    out << "<rect x=\"" << Num(barX) << "\" y=\"" << Num(y + (kRowHeight - kBarHeight) / 2)
        << "\" width=\"" << Num(barW) << "\" height=\"" << Num(kBarHeight) << "\" fill=\""
        << (cpu ? CpuColour(CpuFraction(*cpu, maxCpu)) : std::string("#bbbbbb")) << '"'
        << (negative ? " stroke=\"#cc0000\" stroke-width=\"1.5\"" : "") << "/>";
    const double indent = kIndent * static_cast<double>(std::min(rows[k].depth, kMaxIndentLevels));
    std::string label = ImageName(r);
    if (label.empty()) label = "(no image)";
    out << "<text x=\"" << Num(8 + indent) << "\" y=\"" << Num(y + kRowHeight - 3) << '"'
        << (negative ? " fill=\"#cc0000\"" : "") << '>'
        << XmlEscape(CutLabel(label + (negative ? " !" : ""), kLabelWidth - 8 - indent))
        << "</text></g>\n";
  }
  out << "</g>\n";

  // Legend: the shading of CPU time.
  const double ly = chartBottom + 34;
  out << "<g class=\"legend\" fill=\"#444444\">\n<text x=\"10\" y=\"" << Num(ly + 9)
      << "\">CPU time (shade, log scale):</text>\n";
  for (int i = 0; i <= 10; ++i)
    out << "<rect x=\"" << Num(180 + 14 * i) << "\" y=\"" << Num(ly) << "\" width=\"14\" height=\"10\" fill=\""
        << CpuColour(i / 10.0) << "\"/>\n";
  out << "<text x=\"340\" y=\"" << Num(ly + 9) << "\">0 to " << maxCpu
      << " ms; grey: not measured; red outline: negative start tick; dashed line: collection</text>\n"
      << "</g>\n</svg>\n";
}

namespace {

struct PlotCommandOptions {
  std::string file;
  std::string output;
  double untilSeconds = 0;
};

}  // namespace

void AddPlotCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<PlotCommandOptions>();
  auto* command = app.add_subcommand("plot", "A timeline of start-up as SVG");
  command->add_option("FILE", options->file, "Report file")->required();
  command->add_option("-o,--output", options->output, "SVG file to write (default: standard output)");
  command->add_option("--until", options->untilSeconds, "End the time axis at SECONDS from boot (default: the collection)")
      ->check(CLI::PositiveNumber);
  command->callback([options, &exitCode] {
    const auto report = LoadReport(options->file, std::cerr);
    if (!report) return void(exitCode = kExitBadReport);
    const PlotOptions plot{options->file, static_cast<uint64_t>(options->untilSeconds * 1000)};
    exitCode = WriteOutput(options->output, [&](std::ostream& out) { Plot(*report, plot, out); });
  });
}

}  // namespace psp::tool
