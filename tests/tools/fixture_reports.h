#pragma once
// The reports behind the committed fixtures, and a generator of realistic
// boots of any size. Portable: the Windows fixture writer turns them into
// files with the product's writer, host tests and benchmarks read them back.
#include <cstdint>
#include <string>
#include <vector>

#include "report/report_reader.h"

namespace psp::test {

struct NamedReport {
  std::string fileName;  // e.g. "boot_a.dat"
  report::Report report;
};

// A boot of count processes: the usual system processes first, then
// services and programs launched by them, start ticks ascending as the
// collectors sort them. The same seed gives the same boot.
report::Report SyntheticBoot(uint64_t seed, uint32_t count);

// Every committed fixture: two small boots of one machine that differ in
// known ways, one record of each failure stage with awkward texts, an
// empty report, a synthetic boot of 300 processes, texts of every screen
// width, and a failed record that parents others.
std::vector<NamedReport> FixtureReports();

}  // namespace psp::test
