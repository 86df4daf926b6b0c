// The channel and the reader lock in this process, against the stand-in's
// real mapping and event.
#include "collect/service_snapshot_channel.h"

#include <gtest/gtest.h>

#include <cstring>

#include "collect/service_table.h"
#include "collect/snapshot_lock.h"
#include "common/handles.h"
#include "tests/collect/collect_harness.h"

namespace psp {
namespace {

using test::StandInService;

TEST(ServiceSnapshotChannel, NoServiceMeansNoTable) {
  ServiceSnapshotLease lease;
  EXPECT_FALSE(ServiceSnapshotChannel::IsServiceEnabled());
  EXPECT_EQ(lease.Open(), kStatusFail);
  EXPECT_EQ(lease.GetTable(), nullptr);
}

TEST(ServiceSnapshotChannel, MapsOnceAndStaysMappedWhileTheServicePublishes) {
  StandInService service(L"--synthetic 5");
  ASSERT_TRUE(service.published());
  ServiceSnapshotChannel& channel = ServiceSnapshotChannel::Instance();
  // The stand-in's enable event is never signalled; it counts all the same.
  EXPECT_TRUE(ServiceSnapshotChannel::IsServiceEnabled());
  uint8_t* table = nullptr;
  {
    ServiceSnapshotLease lease;
    ASSERT_EQ(lease.Open(), kStatusOk);
    table = lease.GetTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(service_table::LoadSharedLE32(table + service_table::kEntryCountOffset), 5u);
    EXPECT_TRUE(channel.IsWritable());
    ServiceSnapshotLease second;
    EXPECT_EQ(second.Open(), kStatusOk);
    EXPECT_EQ(second.GetTable(), table);  // the same view: nothing opened anew
    EXPECT_EQ(lease.Release(), kStatusOk);
    EXPECT_EQ(lease.Release(), kStatusOk);  // once only: the second user keeps it
    EXPECT_TRUE(channel.IsMapped());
  }
  EXPECT_TRUE(channel.IsMapped());  // last user gone, service still publishing
  ASSERT_TRUE(service.Stop());
  { ServiceSnapshotLease last; }
  EXPECT_FALSE(channel.IsMapped());
}

TEST(ServiceSnapshotChannel, ReadOnlyMappingIsStillMappedAndChecked) {
  StandInService service(L"--read-only --synthetic 3");
  ASSERT_TRUE(service.published());
  ServiceSnapshotLease lease;
  ASSERT_EQ(lease.Open(), kStatusOk);
  EXPECT_FALSE(ServiceSnapshotChannel::Instance().IsWritable());
  lease.Release();
  service.Stop();
  { ServiceSnapshotLease last; }
}

TEST(ServiceSnapshotChannel, RefusedTablesLeaveNothingMapped) {
  for (const wchar_t* switches : {L"--bad-magic", L"--bad-version", L"--synthetic 2001",
                                  L"--offset-past-end", L"--synthetic 40 --small"}) {
    StandInService service(switches);
    ASSERT_TRUE(service.published());
    ServiceSnapshotLease lease;
    EXPECT_EQ(lease.Open(), kStatusFail) << std::string(switches, switches + wcslen(switches));
    EXPECT_FALSE(ServiceSnapshotChannel::Instance().IsMapped());
  }
}

// The lock words in memory of this process, laid out as in the table.
struct LockWords {
  alignas(8) uint8_t table[service_table::kEntriesOffset] = {};
  LONG& word(size_t offset) { return *reinterpret_cast<LONG*>(table + offset); }
  LONG& guard() { return word(service_table::kGuardOffset); }
  LONG& readers() { return word(service_table::kReaderCountOffset); }
  LONG& writer() { return word(service_table::kWriterFlagOffset); }
};

TEST(SnapshotLock, ReadersCountInAndOut) {
  LockWords w;
  SnapshotLock lock(w.table);
  ASSERT_TRUE(lock.AcquireRead());
  ASSERT_TRUE(lock.AcquireRead());
  EXPECT_EQ(w.readers(), 2);
  EXPECT_EQ(w.guard(), 0);
  lock.ReleaseRead();
  lock.ReleaseRead();
  EXPECT_EQ(w.readers(), 0);
}

TEST(SnapshotLock, WritersAndAHeldGuardKeepReadersOut) {
  struct Case {
    const char* name;
    LONG guard, readers, writer;
  };
  const Case cases[] = {
      {"writer waits, no reader inside", 0, 0, 1},
      {"writer holds", 0, -1, 0},
      {"guard held", 1, 0, 0},
  };
  for (const Case& c : cases) {
    LockWords w;
    w.guard() = c.guard;
    w.readers() = c.readers;
    w.writer() = c.writer;
    SnapshotLock lock(w.table);
    EXPECT_FALSE(lock.TryAcquireRead()) << c.name;
    EXPECT_EQ(w.readers(), c.readers) << c.name;
    EXPECT_EQ(w.guard(), c.guard) << c.name;
  }
}

TEST(SnapshotLock, AcquireGivesUpOnAWriterThatNeverLetsGo) {
  LockWords w;
  w.readers() = -1;
  SnapshotLock lock(w.table);
  const DWORD start = ::GetTickCount();
  EXPECT_FALSE(lock.AcquireRead());
  const DWORD waited = ::GetTickCount() - start;
  EXPECT_GE(waited, SnapshotLock::kWaitLimitMs);
  EXPECT_LT(waited, 10u * SnapshotLock::kWaitLimitMs);
  EXPECT_EQ(w.readers(), -1);
}

// A guard held as long as a preempted service thread might hold it: the
// release waits it out, and the count never changes without the guard.
TEST(SnapshotLock, ReleaseWaitsForAGuardHeldForSeconds) {
  LockWords w;
  SnapshotLock lock(w.table);
  ASSERT_TRUE(lock.AcquireRead());
  w.guard() = 1;
  constexpr DWORD kHeldMs = 3000;
  static_assert(kHeldMs > SnapshotLock::kWaitLimitMs && kHeldMs < SnapshotLock::kReleaseLimitMs);
  struct Holder {
    LockWords* words;
    LONG readersWhileHeld = 0;
  } holder{&w};
  UniqueHandle thread(::CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* h = static_cast<Holder*>(p);
        ::Sleep(kHeldMs);
        h->readersWhileHeld = ::InterlockedCompareExchange(&h->words->readers(), 0, 0);
        ::InterlockedExchange(&h->words->guard(), 0);
        return 0;
      },
      &holder, 0, nullptr));
  ASSERT_TRUE(thread);
  const DWORD start = ::GetTickCount();
  EXPECT_TRUE(lock.ReleaseRead());
  const DWORD waited = ::GetTickCount() - start;
  ASSERT_EQ(::WaitForSingleObject(thread.get(), 30000), WAIT_OBJECT_0);
  EXPECT_EQ(holder.readersWhileHeld, 1);
  EXPECT_EQ(w.readers(), 0);
  EXPECT_EQ(w.guard(), 0);
  EXPECT_GE(waited + 50, kHeldMs);
}

// A guard never given back: the release ends after its bound and leaves the
// count as it was, since only the guard's holder may change it.
TEST(SnapshotLock, ReleaseGivesUpOnAGuardNeverGivenBack) {
  LockWords w;
  SnapshotLock lock(w.table);
  ASSERT_TRUE(lock.AcquireRead());
  w.guard() = 1;
  const DWORD start = ::GetTickCount();
  EXPECT_FALSE(lock.ReleaseRead());
  const DWORD waited = ::GetTickCount() - start;
  EXPECT_GE(waited, SnapshotLock::kReleaseLimitMs);
  EXPECT_LT(waited, 2 * SnapshotLock::kReleaseLimitMs);
  EXPECT_EQ(w.readers(), 1);
  EXPECT_EQ(w.guard(), 1);
}

}  // namespace
}  // namespace psp
