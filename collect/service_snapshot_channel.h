#pragma once
// The reader's end of the monitoring service's shared process table: whether
// the service publishes, the mapped and checked view, and the users' leases.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "common/handles.h"
#include "common/status.h"

namespace psp {

inline constexpr wchar_t kServiceMappingName[] = L"Global\\DE99E467-C2DA-4207-84DD-D2D0B0D7FE90";
inline constexpr wchar_t kServiceEnableEventName[] =
    L"Global\\DE99E467-C2DA-4207-84DD-D2D0B0D7FE90_enable_event";

class ServiceSnapshotChannel {
 public:
  static ServiceSnapshotChannel& Instance();

  ServiceSnapshotChannel() = default;
  ~ServiceSnapshotChannel() { Close(); }
  ServiceSnapshotChannel(const ServiceSnapshotChannel&) = delete;
  ServiceSnapshotChannel& operator=(const ServiceSnapshotChannel&) = delete;

  void AddUser();
  // The last user closes the mapping only once the service stopped publishing.
  void ReleaseUser();
  static bool IsServiceEnabled();
  // 0, or E_FAIL after printing why; a mapped view stays mapped.
  Status Map();
  Status Close();

  // ServiceProcessTable in the view, or null while nothing is mapped.
  uint8_t* GetTable() const;
  // How many entries the view holds behind the table (at most 2000).
  uint32_t EntryCapacity() const { return entryCapacity_; }
  // False when the mapping could be opened for reading only: the lock words
  // cannot be written then.
  bool IsWritable() const { return writable_; }
  bool IsMapped() const { return view_.valid(); }

 private:
  UniqueHandle mapping_;
  UniqueMappedView view_;
  int32_t users_ = 0;
  uint32_t tableOffset_ = 0;
  uint32_t entryCapacity_ = 0;
  bool writable_ = false;
  CriticalSection lock_;
};

// A user's hold on the process-wide channel, from construction to Release.
class ServiceSnapshotLease {
 public:
  ServiceSnapshotLease();
  ~ServiceSnapshotLease();
  ServiceSnapshotLease(const ServiceSnapshotLease&) = delete;
  ServiceSnapshotLease& operator=(const ServiceSnapshotLease&) = delete;

  // Maps the table when the service publishes; E_FAIL otherwise.
  Status Open();
  uint8_t* GetTable() const;
  Status Release();

 private:
  bool released_ = false;
};

}  // namespace psp
