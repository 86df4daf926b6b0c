#pragma once
// Each machine's boots, for machines that upload copies (named by their
// identifier): the latest boot against the machine's own usual, the median
// of its earlier boots. Listed by how much later the desktop came, each
// with the images that started later than on nine in ten of its earlier
// boots, and those on none of them. The fleet's form of "took longer than
// usual to start up", for "trend --machines".
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/image_names.h"

namespace psp::tool {

class MachineHistory {
 public:
  void Add(const std::string& path, const report::Report& report);
  void Merge(const MachineHistory& other);

  struct Boot {
    uint64_t bootTime = 0;  // FILETIME
    std::string file;
    std::optional<int64_t> desktop;                       // explorer.exe's first start
    std::vector<std::pair<std::string, int64_t>> starts;  // first start by image key, in key order
  };
  // By machine identifier; boots in no order.
  const std::map<std::string, std::vector<Boot>>& machines() const { return machines_; }
  // Of each image's spellings, the last in byte order, by key.
  const std::map<std::string, std::string>& names() const { return names_; }

 private:
  std::map<std::string, std::vector<Boot>> machines_;
  std::map<std::string, std::string> names_;
  ImageNameCache cache_;
};

struct LaterImage {
  std::string name;
  int64_t startMs = 0;
  int64_t usualMs = 0;  // the median of the earlier boots
  int64_t LaterMs() const { return startMs - usualMs; }
};

struct LatestBoot {
  std::string machineId;
  std::string file;
  uint64_t bootTime = 0;
  size_t boots = 0;  // the latest and the earlier ones
  std::optional<int64_t> desktopMs, usualDesktopMs;
  std::vector<LaterImage> later;  // later than on nine in ten earlier boots, most later first
  std::vector<std::pair<std::string, int64_t>> added;  // on no earlier boot: name, start, by name
  std::optional<int64_t> LaterMs() const {
    if (!desktopMs || !usualDesktopMs) return std::nullopt;
    return *desktopMs - *usualDesktopMs;
  }
};

// Machines with at least minEarlier boots before their latest (an image is
// later than usual when as many of them had it), the desktop
// most later than usual first (those without a desktop figure last).
std::vector<LatestBoot> LatestAgainstUsual(const MachineHistory& history, size_t minEarlier = 2);

}  // namespace psp::tool
