// How long the timeline model and the whole of plot (model and SVG) take, and
// how large the picture is, for boots of growing size: collapsed and
// expanded, in start order and as a tree.
//   bench_plot [records...]   (default: 300 1000 10000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tests/tools/fixture_reports.h"
#include "tools/psp_report/commands/plot_command.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/timeline.h"

int main(int argc, char** argv) {
  std::vector<uint32_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<uint32_t>(std::atoi(argv[i])));
  if (sizes.empty()) sizes = {300, 1000, 10000};
  std::printf("%8s  %-15s  %6s  %9s  %10s  %9s\n", "records", "view", "rows", "model ms", "plot ms", "SVG KiB");
  for (uint32_t records : sizes) {
    const psp::report::Report report = psp::test::SyntheticBoot(7, records);
    for (const bool expand : {false, true})
      for (const bool tree : {false, true}) {
        psp::tool::PlotOptions options{"bench", {}};
        options.timeline.expand = expand;
        options.timeline.order = tree ? psp::tool::TimelineOrder::kTree : psp::tool::TimelineOrder::kStart;
        auto start = std::chrono::steady_clock::now();
        const psp::tool::Timeline t = psp::tool::BuildTimeline(psp::tool::BootModel(report), options.timeline);
        const double model = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::ostringstream svg;
        start = std::chrono::steady_clock::now();
        psp::tool::Plot(report, options, svg);
        const double picture = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%8u  %-15s  %6zu  %9.1f  %10.1f  %9.0f\n", records,
                    expand ? (tree ? "expanded, tree" : "expanded") : (tree ? "collapsed, tree" : "collapsed"),
                    t.rows.size(), model, picture, static_cast<double>(svg.str().size()) / 1024);
      }
  }
  return 0;
}
