#pragma once
// Runs the collection as a program of its own and starts the service
// stand-in, for the Windows tests.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/handles.h"
#include "tests/support/test_support.h"
#include "tests/support/text.h"

namespace psp::test {

struct ProbeRecord {
  uint32_t pid = 0, ppid = 0, stage = 0, error = 0;
  int32_t startTick = 0;
  int64_t cpu = 0;
  uint64_t readOps = 0, writeOps = 0, readBytes = 0, writeBytes = 0;
  uint64_t serviceStart = 0, serviceExtra = 0;
  std::wstring image, command;
};

struct ProbeRun {
  bool finished = false;
  std::string channelOutput;  // what the service channel printed
  int32_t status = 0;
  int32_t collectError = 0;
  uint64_t tick = 0, time = 0;
  std::vector<ProbeRecord> records;
  DWORD elapsedMs = 0;
  std::string output;  // everything the probe printed, for failure messages
  DWORD exitCode = 0;

  const ProbeRecord* Find(uint32_t pid) const;
  // True when every record came from the service's table.
  bool FromService() const;
};

// Runs a copy of collect_probe.exe in dir that Wine shows the given version
// ("win10", "win7").
ProbeRun RunProbe(const TempDir& dir, const std::wstring& version, const std::wstring& args = L"");

// snapshot_service.exe with the given switches, published once the object is
// made; asked to exit when the object ends.
class StandInService {
 public:
  explicit StandInService(const std::wstring& switches);
  ~StandInService();
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;
  bool published() const { return published_; }
  // Asks it to exit and waits for that.
  bool Stop();

 private:
  UniqueHandle stop_;
  UniqueHandle ready_;
  std::unique_ptr<ChildProcess> child_;
  bool published_ = false;
};

std::wstring IdleChildPath();

}  // namespace psp::test
