// Writes a generated fleet of reports into a folder, for tests that drive
// psp-report from outside (the SQL engine test) and for trying it by hand:
//   write_fleet DIR [--seed N] [--machines N] [--plain] [--hostile]
//                   [--start-shift IMAGE=MS]... [--cpu-shift IMAGE=MS]...
//                   [--tail-shift IMAGE=MS@PERCENT]... [--add-image IMAGE=CPUMS]... [--machines-percent IMAGE=PERCENT]...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/tools/fleet_reports.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: write_fleet DIR [--seed N] [--machines N] [--plain] [--hostile] "
                                 "[--start-shift IMAGE=MS]... [--cpu-shift IMAGE=MS]... "
                                 "[--tail-shift IMAGE=MS@PERCENT]... [--add-image IMAGE=CPUMS]... [--machines-percent IMAGE=PERCENT]...\n";
  const std::string first = argc >= 2 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The folder comes first: an option there is a mistake, not a folder's name.
  if (first.empty() || first[0] == '-') {
    std::fputs(kUsage, stderr);
    return 1;
  }
  psp::test::FleetPlan plan;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--plain") {
      plan.awkward = false;
      continue;
    }
    if (arg == "--hostile") {
      plan.hostileTexts = true;
      continue;
    }
    ++i;
    const std::string text = value;
    const size_t eq = text.find('=');
    if (arg == "--seed") {
      plan.seed = std::strtoull(value, nullptr, 10);
    } else if (arg == "--machines") {
      plan.machines = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    } else if (arg == "--start-shift" && eq != std::string::npos) {
      plan.startShiftMs[text.substr(0, eq)] = std::atoi(text.c_str() + eq + 1);
    } else if (arg == "--cpu-shift" && eq != std::string::npos) {
      plan.cpuShiftMs[text.substr(0, eq)] = std::atoll(text.c_str() + eq + 1);
    } else if (arg == "--tail-shift" && eq != std::string::npos && text.find('@') != std::string::npos) {
      auto& tail = plan.tailShiftMs[text.substr(0, eq)];
      tail.ms = std::atoi(text.c_str() + eq + 1);
      tail.percentOfMachines = static_cast<uint32_t>(std::atoi(text.c_str() + text.find('@') + 1));
    } else if (arg == "--machines-percent" && eq != std::string::npos) {
      plan.percentOfMachines[text.substr(0, eq)] = static_cast<uint32_t>(std::atoi(text.c_str() + eq + 1));
    } else if (arg == "--add-image" && eq != std::string::npos) {
      plan.addedImages[text.substr(0, eq)] = std::atoll(text.c_str() + eq + 1);
    } else {
      std::fprintf(stderr, "write_fleet: bad argument %s\n", arg.c_str());
      return 1;
    }
  }
  psp::test::WriteFleet(plan, argv[1]);
  return 0;
}
