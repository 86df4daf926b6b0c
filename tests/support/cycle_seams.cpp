#include "tests/support/cycle_seams.h"

#include <ctime>

namespace psp::test {

uint32_t SeedForDraw(int draw) {
  uint32_t inverse = 214013u;  // Newton's iteration for the inverse modulo 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  return ((static_cast<uint32_t>(draw) << 16) - 2531011u) * inverse;
}

int64_t LocalTime(int year, int month, int day, int hour) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

int64_t UploadDateGate() { return LocalTime(2011, 9, 5); }

SetClock& TheSetClock() {
  static SetClock clock;
  return clock;
}

CycleClock SetClockCycle(uint32_t uploaderWaitMs) {
  return CycleClock{[] { return TheSetClock().now; },
                    [] {
                      ++TheSetClock().tickReads;
                      return TheSetClock().tick;
                    },
                    uploaderWaitMs};
}

std::unique_ptr<ZProcStartupPerfReporter> ReporterWithOneRecord(const CycleClock& clock) {
  Collection collection;
  auto record = std::make_unique<ProcStartupRecord>();
  record->processId = 4242;
  record->imagePath = L"C:\\x.exe";
  record->commandLine = L"C:\\x.exe -y";
  collection.records.push_back(std::move(record));
  collection.collectTickMs = 99;
  auto reporter = std::make_unique<ZProcStartupPerfReporter>(std::move(collection));
  reporter->SetClock(clock);
  return reporter;
}

}  // namespace psp::test
