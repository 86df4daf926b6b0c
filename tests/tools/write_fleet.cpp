// Writes a generated fleet of reports into a folder, for tests that drive
// psp-report from outside (the SQL engine test, the pages) and for trying it
// by hand; with --days, a history: reports day after day, the shifts planted
// from --change-day on.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "tests/tools/fleet_history.h"
#include "tests/tools/fleet_reports.h"

namespace {

constexpr const char* kUsage =
    "usage: write_fleet DIR [--seed N] [--machines N] [--plain] [--hostile]\n"
    "                   [--start-shift IMAGE=MS]... [--cpu-shift IMAGE=MS]...\n"
    "                   [--tail-shift IMAGE=MS@PERCENT]... [--add-image IMAGE=CPUMS]...\n"
    "                   [--machines-percent IMAGE=PERCENT]...\n"
    "                   [--days N [--per-day N] [--change-day N] [--failed-percent PERCENT]\n"
    "                             [--drift IMAGE=MS]... [--drift-days N]]\n"
    "  --machines: the fleet's machines, one report each; with --days, the pool that boots\n"
    "  --days: a history of N days, about --per-day reports a day (default 200), fewer at\n"
    "          weekends; the shifts, added images and shares apply from --change-day on (default 30)\n";

// The most machines or reports a day: a fleet of a million reports is far
// beyond what a test needs, and a mistyped count must not fill the disk.
constexpr uint64_t kMaxCount = 1000000;

// A whole decimal number in [low, high], nothing else.
std::optional<int64_t> Number(std::string_view text, int64_t low, int64_t high) {
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v < low || v > high)
    return std::nullopt;
  return v;
}

struct Arguments {
  psp::test::HistoryPlan history;
  bool days = false;
};

// IMAGE=VALUE, the value a number in [low, high].
template <typename T>
bool ImageValue(std::string_view text, int64_t low, int64_t high, std::map<std::string, T>& into) {
  const size_t eq = text.find('=');
  if (eq == 0 || eq == std::string_view::npos) return false;
  const auto v = Number(text.substr(eq + 1), low, high);
  if (!v) return false;
  into[std::string(text.substr(0, eq))] = static_cast<T>(*v);
  return true;
}

// One option and its value; false when either is wrong.
bool Take(const std::string& option, std::string_view value, Arguments& a) {
  psp::test::FleetPlan& plan = a.history.fleet;
  constexpr int64_t kMaxMs = 600000;
  auto count = [&](auto& into, int64_t low, int64_t high) {
    const auto v = Number(value, low, high);
    if (v) into = static_cast<std::remove_reference_t<decltype(into)>>(*v);
    return v.has_value();
  };
  if (option == "--seed") {
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), plan.seed);
    return ec == std::errc() && end == value.data() + value.size() && !value.empty();
  }
  if (option == "--machines") return count(plan.machines, 1, kMaxCount);
  if (option == "--days") return a.days = true, count(a.history.days, 1, 3660);
  if (option == "--per-day") return count(a.history.reportsPerDay, 1, kMaxCount);
  if (option == "--change-day") return count(a.history.changeDay, 0, 3660);
  if (option == "--failed-percent") return count(a.history.failedPercent, 0, 100);
  if (option == "--drift-days") return count(a.history.driftDays, 1, 3660);
  if (option == "--drift") return ImageValue(value, -kMaxMs, kMaxMs, a.history.driftMs);
  if (option == "--start-shift") return ImageValue(value, -kMaxMs, kMaxMs, plan.startShiftMs);
  if (option == "--cpu-shift") return ImageValue(value, -kMaxMs, kMaxMs, plan.cpuShiftMs);
  if (option == "--add-image") return ImageValue(value, 0, kMaxMs, plan.addedImages);
  if (option == "--machines-percent") return ImageValue(value, 0, 100, plan.percentOfMachines);
  if (option == "--tail-shift") {
    const size_t at = value.rfind('@');
    if (at == std::string_view::npos) return false;
    std::map<std::string, int32_t> ms;
    const auto percent = Number(value.substr(at + 1), 0, 100);
    if (!percent || !ImageValue(value.substr(0, at), -kMaxMs, kMaxMs, ms)) return false;
    auto& tail = plan.tailShiftMs[ms.begin()->first];
    tail.ms = ms.begin()->second;
    tail.percentOfMachines = static_cast<uint32_t>(*percent);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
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
  Arguments a;
  bool machinesGiven = false;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--plain") {
      a.history.fleet.awkward = false;
      continue;
    }
    if (option == "--hostile") {
      a.history.fleet.hostileTexts = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "write_fleet: %s needs a value\n%s", option.c_str(), kUsage);
      return 1;
    }
    const std::string value = argv[++i];
    if (!Take(option, value, a)) {
      std::fprintf(stderr, "write_fleet: bad argument %s %s\n%s", option.c_str(), value.c_str(), kUsage);
      return 1;
    }
    machinesGiven |= option == "--machines";
  }
  if (a.days) {
    // Each machine boots about every third day unless the pool is given.
    if (!machinesGiven) a.history.fleet.machines = std::max<uint32_t>(3 * a.history.reportsPerDay, 10);
    psp::test::WriteHistory(a.history, argv[1]);
  } else {
    psp::test::WriteFleet(a.history.fleet, argv[1]);
  }
  return 0;
}
