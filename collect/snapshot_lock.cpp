#include "collect/snapshot_lock.h"

#include <cstdint>

#include "collect/service_table.h"
#include "common/tick_clock.h"

namespace psp {
namespace {

volatile LONG* WordAt(void* table, size_t offset) {
  return reinterpret_cast<volatile LONG*>(static_cast<uint8_t*>(table) + offset);
}

}  // namespace

SnapshotLock::SnapshotLock(void* table)
    : guard_(WordAt(table, service_table::kGuardOffset)),
      readerCount_(WordAt(table, service_table::kReaderCountOffset)),
      writerFlag_(WordAt(table, service_table::kWriterFlagOffset)) {}

bool SnapshotLock::TryTakeGuard() { return ::InterlockedCompareExchange(guard_, 1, 0) == 0; }

void SnapshotLock::ReleaseGuard() { ::InterlockedExchange(guard_, 0); }

bool SnapshotLock::TryAcquireRead() {
  // Plain pre-checks: a writer that holds or waits keeps new readers out.
  if (*writerFlag_ != 0) return false;
  if (*readerCount_ < 0) return false;
  if (!TryTakeGuard()) return false;
  const bool entered = *readerCount_ >= 0;
  if (entered) *readerCount_ = *readerCount_ + 1;
  ReleaseGuard();
  return entered;
}

bool SnapshotLock::AcquireRead() {
  return RetryFor(kWaitLimitMs, [this] { return TryAcquireRead(); });
}

bool SnapshotLock::ReleaseRead() {
  if (!RetryFor(kReleaseLimitMs, [this] { return TryTakeGuard(); })) return false;
  *readerCount_ = *readerCount_ - 1;
  ReleaseGuard();
  return true;
}

}  // namespace psp
