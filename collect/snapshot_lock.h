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
  // How long ReleaseRead waits for the guard. A live service holds it for a
  // few instructions, but its thread may be preempted on a loaded machine,
  // so the bound is seconds; a guard held longer than this belongs to a
  // service that stopped or hangs, and a boot-time program must end.
  static constexpr DWORD kReleaseLimitMs = 10000;
  // Polls every 1 ms for the guard, then lowers the count. False, with the
  // count left as it is, when kReleaseLimitMs passed without the guard: the
  // count may only change under the guard, so this reader stays counted.
  bool ReleaseRead();

 private:
  volatile LONG* guard_;
  volatile LONG* readerCount_;
  volatile LONG* writerFlag_;
};

}  // namespace psp
