#pragma once
// Generated fleets: one report per machine, as upload copies (named by
// machine identifier and upload number) and a few local reports gathered
// under other names, with what real fleets hold: failed collections,
// processes that could not be opened, negative and wrapped start ticks, CPU
// times not read, names spelt in other letter cases, command lines from the
// service path that end in a space. Start and CPU shifts can be planted in
// chosen images, to test what finds them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/split_mix.h"
#include "report/report_reader.h"

namespace psp::test {

struct FleetPlan {
  uint64_t seed = 1;
  uint32_t machines = 200;
  // Added to every start tick (or CPU time) of the image, by image name.
  std::map<std::string, int32_t> startShiftMs;
  std::map<std::string, int64_t> cpuShiftMs;
  // Added to every start tick of the image on a share of the machines only:
  // a change in the tail that leaves the median where it was.
  struct TailShift {
    uint32_t percentOfMachines = 0;
    int32_t ms = 0;
  };
  std::map<std::string, TailShift> tailShiftMs;
  // Images on every machine that the usual fleet does not have, by name, with
  // their CPU time in ms. Added without drawing from the fleet's sequence,
  // so that everything else stays as in the fleet without them.
  std::map<std::string, int64_t> addedImages;
  // The share of machines (percent) that run the image, by name, in place of
  // its usual one; drawn the same way, so the rest of the fleet stays. For an
  // added image, the same machines whenever they boot.
  std::map<std::string, uint32_t> percentOfMachines;
  // Failed collections, unopened processes, negative ticks and the like; off
  // for a fleet whose every figure a test must predict.
  bool awkward = true;
  // Records whose texts test exports: quotes, commas, line breaks, control
  // and format characters, formula marks, unpaired surrogates, empty and
  // absent texts.
  bool hostileTexts = false;
};

struct FleetReport {
  std::string fileName;
  report::Report report;
};

std::vector<FleetReport> MakeFleet(const FleetPlan& plan);

// One boot of machine number `machine` of the fleet, its draws from rnd: what
// MakeFleet makes of each machine in turn.
FleetReport MachineBoot(const FleetPlan& plan, uint32_t machine, SplitMix64& rnd);

// A machine identifier as upload copies carry it (40 hexadecimal digits).
std::string MachineId(SplitMix64& rnd);

// The report's bytes, encoded independently of the product's writer.
std::vector<uint8_t> EncodeReport(const report::Report& report);

// Writes one report into dir, under its name.
void WriteReportFile(const FleetReport& report, const std::string& dir);

// Writes every report of the fleet into dir (created if needed).
void WriteFleet(const FleetPlan& plan, const std::string& dir);

// Writes each report under its file name into dir (created if needed).
void WriteReports(const std::vector<FleetReport>& reports, const std::string& dir);

}  // namespace psp::test
