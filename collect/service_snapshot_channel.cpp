#include "collect/service_snapshot_channel.h"

#include <cstdio>
#include <span>

#include "collect/service_table.h"

namespace psp {

ServiceSnapshotChannel& ServiceSnapshotChannel::Instance() {
  static ServiceSnapshotChannel channel;
  return channel;
}

void ServiceSnapshotChannel::AddUser() {
  CriticalSectionGuard hold(lock_);
  ++users_;
}

void ServiceSnapshotChannel::ReleaseUser() {
  CriticalSectionGuard hold(lock_);
  --users_;
  if (users_ <= 0 && !IsServiceEnabled()) Close();
}

bool ServiceSnapshotChannel::IsServiceEnabled() {
  // Its existence is the sign; the signal state is not looked at.
  UniqueHandle event(::OpenEventW(EVENT_ALL_ACCESS, FALSE, kServiceEnableEventName));
  return event.valid();
}

Status ServiceSnapshotChannel::Map() {
  CriticalSectionGuard hold(lock_);
  if (mapping_ && view_) return kStatusOk;

  bool writable = true;
  UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kServiceMappingName));
  if (!mapping) {
    writable = false;
    mapping.reset(::OpenFileMappingW(FILE_MAP_READ, FALSE, kServiceMappingName));
    if (!mapping) {
      std::printf("OpenFileMapping failed: %d\n", static_cast<int>(::GetLastError()));
      std::fflush(stdout);
      return kStatusFail;
    }
  }
  const DWORD access = writable ? (FILE_MAP_READ | FILE_MAP_WRITE) : FILE_MAP_READ;
  UniqueMappedView view(::MapViewOfFile(mapping.get(), access, 0, 0, 0));
  if (!view) {
    std::printf("MapViewOfFile failed: %d\n", static_cast<int>(::GetLastError()));
    std::fflush(stdout);
    return kStatusFail;
  }
  // The mapping's size is not published: the view's region tells it.
  MEMORY_BASIC_INFORMATION region{};
  if (::VirtualQuery(view.get(), &region, sizeof region) == 0) return kStatusFail;

  const auto checked = service_table::CheckView(
      std::span(static_cast<const uint8_t*>(view.get()), region.RegionSize));
  if (checked.result != service_table::HeaderCheck::kOk) {
    std::printf("%s", service_table::CheckMessage(checked.result));
    std::fflush(stdout);
    return kStatusFail;
  }
  mapping_ = std::move(mapping);
  view_ = std::move(view);
  tableOffset_ = checked.tableOffset;
  entryCapacity_ = checked.entryCapacity;
  writable_ = writable;
  return kStatusOk;
}

Status ServiceSnapshotChannel::Close() {
  CriticalSectionGuard hold(lock_);
  if (view_ && mapping_) view_.reset();
  mapping_.reset();
  tableOffset_ = 0;
  entryCapacity_ = 0;
  writable_ = false;
  return kStatusOk;
}

uint8_t* ServiceSnapshotChannel::GetTable() const {
  if (!view_) return nullptr;
  return static_cast<uint8_t*>(view_.get()) + tableOffset_;
}

ServiceSnapshotLease::ServiceSnapshotLease() { ServiceSnapshotChannel::Instance().AddUser(); }

ServiceSnapshotLease::~ServiceSnapshotLease() {
  if (!released_) Release();
}

Status ServiceSnapshotLease::Open() {
  if (!ServiceSnapshotChannel::IsServiceEnabled()) return kStatusFail;
  return ServiceSnapshotChannel::Instance().Map();
}

uint8_t* ServiceSnapshotLease::GetTable() const {
  return ServiceSnapshotChannel::Instance().GetTable();
}

Status ServiceSnapshotLease::Release() {
  if (released_) return kStatusOk;  // a second release must not drop another user
  ServiceSnapshotChannel::Instance().ReleaseUser();
  released_ = true;
  return kStatusOk;
}

}  // namespace psp
