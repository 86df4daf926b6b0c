#pragma once
// The monitoring service's stand-in, snapshot_service.exe, run for the
// Windows tests that need a published process table.
#include <windows.h>

#include <memory>
#include <string>

#include "common/handles.h"
#include "tests/support/test_support.h"

namespace psp::test {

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

}  // namespace psp::test
