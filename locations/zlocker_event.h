#pragma once
// A cross-process lock made of a named auto-reset event: waiting takes it,
// signalling gives it back.
#include <windows.h>

#include "common/handles.h"
#include "locations/ilocker_mode.h"

namespace psp {

inline constexpr wchar_t kOemLockEventName[] = L"{E5D0EC25-CD0B-4aab-BF40-581E279D0E65}oem";
// A holder that ended without signalling never gives the event back, so a
// wait gives up after this long and the caller goes on unlocked.
inline constexpr DWORD kOemLockWaitMs = 3000;

class ZLockerEvent final : public ILockerMode {
 public:
  explicit ZLockerEvent(const wchar_t* name, DWORD waitLimitMs = kOemLockWaitMs);
  ZLockerEvent(const ZLockerEvent&) = delete;
  ZLockerEvent& operator=(const ZLockerEvent&) = delete;

  void Lock() override;
  // Signals only when Lock took the event; a timed-out wait holds nothing.
  void Unlock() override;

  HANDLE eventHandle() const { return eventHandle_.get(); }

 private:
  UniqueHandle eventHandle_;
  DWORD waitLimitMs_;
  bool held_ = false;
};

}  // namespace psp
