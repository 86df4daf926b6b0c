#pragma once
// The made-up entries snapshot_service.exe publishes with --synthetic N, so a
// test can tell exactly what each record must hold.
#include <cstdint>
#include <string>

namespace psp::snapshot_service {

struct SyntheticEntry {
  uint32_t processId;
  uint32_t parentProcessId;
  uint64_t startTime;
  uint64_t extra;
  std::u16string imagePath;
  std::u16string arguments;
};

inline std::u16string Digits(uint32_t n) {
  std::u16string s;
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n != 0);
  return s;
}

// Entry 0 is the idle process (id 0) and entry 1 the system process (id 4);
// the last of n >= 3 starts 2^31 + 5 ms after system start (a negative tick);
// every third has no arguments.
inline SyntheticEntry MakeSyntheticEntry(uint32_t i, uint32_t n) {
  SyntheticEntry e;
  e.processId = i == 0 ? 0 : i == 1 ? 4 : 400000 + 4 * i;
  e.parentProcessId = 7000 + i;
  e.startTime = (n >= 3 && i == n - 1) ? (uint64_t{0x80000000u} + 5) * 10000
                                       : uint64_t{i} * 10000000 + 12345;
  e.extra = 0x1122334455667788ull + i;
  e.imagePath = u"C:\\synthetic\\proc" + Digits(i) + u".exe";
  e.arguments = i % 3 == 0 ? u"" : u"--index " + Digits(i);
  return e;
}

}  // namespace psp::snapshot_service
