#pragma once
// Generated fleets of another shape than fleet_reports.h, made apart from
// it: each machine has a speed of its own and a fixed set of programs, boots
// several times, now and then stalls (everything after the stall starts
// later), waits for the network before its network programs, fails to
// collect, runs one-off tools, and uploads a boot twice. Changes can be
// planted: in every boot, in a share of the machines (a tail), in the share
// of machines that run an image, and in the later boots of each machine.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/fleet_reports.h"

namespace psp::test {

struct ShapedFleetPlan {
  uint64_t seed = 1;  // the machines: the same seed, the same machines
  uint32_t machines = 200;
  uint32_t boots = 1;      // boots per machine
  uint32_t firstBoot = 0;  // the number of the first: a later group of the same machines starts past 0
  uint32_t failedPercent = 3;     // boots whose collection failed
  uint32_t duplicatePercent = 5;  // boots uploaded twice
  uint32_t extraFailed = 0;       // failed collections of machines of their own, added
  std::map<std::string, int32_t> startShiftMs;      // every boot, by image name
  struct TailShift {
    uint32_t percentOfMachines = 0;
    int32_t ms = 0;
  };
  std::map<std::string, TailShift> tailShiftMs;     // a share of the machines
  std::map<std::string, uint32_t> percentOfMachines;  // in place of the image's usual share
  std::map<std::string, int32_t> laterBootShiftMs;  // boots numbered 1 and up
};

std::vector<FleetReport> MakeShapedFleet(const ShapedFleetPlan& plan);

// Writes every report of the fleet into dir (created if needed), named as
// upload copies.
void WriteShapedFleet(const ShapedFleetPlan& plan, const std::string& dir);

}  // namespace psp::test
