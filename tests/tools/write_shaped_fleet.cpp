// Writes a shaped fleet (shaped_fleet.h) into a folder, for trying compare by hand:
//   write_shaped_fleet DIR [--seed N] [--machines N] [--boots N] [--first-boot N]
//                          [--extra-failed N] [--start-shift IMAGE=MS]... [--tail-shift IMAGE=MS@PERCENT]...
//                          [--machines-percent IMAGE=PERCENT]... [--later-boot-shift IMAGE=MS]...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/tools/shaped_fleet.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: write_shaped_fleet DIR [--seed N] [--machines N] [--boots N] [--first-boot N] "
                                 "[--extra-failed N] [--start-shift IMAGE=MS]... [--tail-shift IMAGE=MS@PERCENT]... "
                                 "[--machines-percent IMAGE=PERCENT]... [--later-boot-shift IMAGE=MS]...\n";
  const std::string first = argc >= 2 ? argv[1] : "";
  if (first.empty() || first[0] == '-') {
    std::fputs(kUsage, first == "--help" ? stdout : stderr);
    return first == "--help" ? 0 : 1;
  }
  psp::test::ShapedFleetPlan plan;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string arg = argv[i], text = argv[i + 1];
    const size_t eq = text.find('=');
    const auto number = [&] { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10)); };
    const auto ms = [&] { return std::atoi(text.c_str() + eq + 1); };
    if (arg == "--seed") plan.seed = std::strtoull(text.c_str(), nullptr, 10);
    else if (arg == "--machines") plan.machines = number();
    else if (arg == "--boots") plan.boots = number();
    else if (arg == "--first-boot") plan.firstBoot = number();
    else if (arg == "--extra-failed") plan.extraFailed = number();
    else if (arg == "--start-shift" && eq != std::string::npos) plan.startShiftMs[text.substr(0, eq)] = ms();
    else if (arg == "--later-boot-shift" && eq != std::string::npos) plan.laterBootShiftMs[text.substr(0, eq)] = ms();
    else if (arg == "--machines-percent" && eq != std::string::npos)
      plan.percentOfMachines[text.substr(0, eq)] = static_cast<uint32_t>(ms());
    else if (arg == "--tail-shift" && eq != std::string::npos && text.find('@') != std::string::npos)
      plan.tailShiftMs[text.substr(0, eq)] = {static_cast<uint32_t>(std::atoi(text.c_str() + text.find('@') + 1)), ms()};
    else {
      std::fprintf(stderr, "write_shaped_fleet: bad argument %s\n%s", arg.c_str(), kUsage);
      return 1;
    }
  }
  if (argc % 2 == 1) {
    std::fprintf(stderr, "write_shaped_fleet: %s wants a value\n%s", argv[argc - 1], kUsage);
    return 1;
  }
  psp::test::WriteShapedFleet(plan, argv[1]);
  return 0;
}
