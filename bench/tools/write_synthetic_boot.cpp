// Writes one generated boot of N processes, for timing what opens it:
//   write_synthetic_boot FILE N [--seed S]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/tools/fixture_reports.h"
#include "tests/tools/fleet_reports.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: write_synthetic_boot FILE N [--seed S]\n");
    return 1;
  }
  const auto count = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const uint64_t seed = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 5;
  const std::vector<uint8_t> bytes = psp::test::EncodeReport(psp::test::SyntheticBoot(seed, count));
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out.flush()) return 0;
  std::fprintf(stderr, "%s: cannot write\n", argv[1]);
  return 1;
}
