#include "tests/support/stand_in_service.h"

#include "tests/support/unique_name.h"

namespace psp::test {

StandInService::StandInService(const std::wstring& switches) {
  const std::wstring stopName = UniqueName(L"psp-snapshot-stop-");
  const std::wstring readyName = UniqueName(L"psp-snapshot-ready-");
  stop_.reset(::CreateEventW(nullptr, TRUE, FALSE, stopName.c_str()));
  ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
  child_ = std::make_unique<ChildProcess>(Quote(BinDir() + L"\\snapshot_service.exe") +
                                          L" --ready-event " + readyName + L" --stop-event " +
                                          stopName + L" " + switches);
  if (!child_->started()) return;
  const HANDLE waits[2] = {ready_.get(), child_->handle()};
  published_ = ::WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0;
}

bool StandInService::Stop() {
  if (!child_) return true;
  ::SetEvent(stop_.get());
  const bool exited = child_->Wait(30000) == 0;
  child_.reset();
  return exited;
}

StandInService::~StandInService() { Stop(); }

}  // namespace psp::test
