#pragma once
// The reader side of the lock inside the service's table: guard, readerCount
// and writerFlag, three 32-bit words shared with the service.
#include <windows.h>

namespace psp {

class SnapshotLock {
 public:
  // How long AcquireRead keeps trying before it gives up: a service that
  // holds its table must not hang a boot-time program.
  static constexpr DWORD kWaitLimitMs = 2000;

  // table: the start of ServiceProcessTable in a writable view.
  explicit SnapshotLock(void* table);

  bool TryTakeGuard();
  void ReleaseGuard();
  bool TryAcquireRead();
  // Polls every 1 ms; false when kWaitLimitMs passed without success.
  bool AcquireRead();
  // Polls every 1 ms for the guard as long as it takes: a reader left in the
  // count would keep the service's writer out for good, and the guard is
  // only ever held for a few instructions.
  void ReleaseRead();

 private:
  volatile LONG* guard_;
  volatile LONG* readerCount_;
  volatile LONG* writerFlag_;
};

}  // namespace psp
