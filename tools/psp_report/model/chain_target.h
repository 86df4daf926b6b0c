#pragma once
// Which record a launch chain is asked for.
#include <cstddef>
#include <optional>
#include <string_view>

#include "tools/psp_report/model/boot_model.h"

namespace psp::tool {

// The record a chain is asked for. query "" is the process that started
// last, the collector left out; all digits a process id; anything else an
// image name (any case, ".exe" may be left off).
// Of several records that fit (a reused id, an image run many times), the
// one that started last.
struct ChainTarget {
  std::optional<size_t> record;
  size_t matches = 0;  // records that fit the query
  bool byProcessId = false;  // the query is a process id
};
ChainTarget FindChainTarget(const BootModel& model, std::string_view query);

}  // namespace psp::tool
