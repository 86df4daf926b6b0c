#include "locations/zlocker_event.h"

namespace psp {

ZLockerEvent::ZLockerEvent(const wchar_t* name, DWORD waitLimitMs)
    : eventHandle_(::CreateEventW(nullptr, FALSE, TRUE, name)), waitLimitMs_(waitLimitMs) {}

void ZLockerEvent::Lock() {
  if (!eventHandle_) return;
  held_ = ::WaitForSingleObject(eventHandle_.get(), waitLimitMs_) == WAIT_OBJECT_0;
}

void ZLockerEvent::Unlock() {
  if (!held_) return;
  held_ = false;
  // Not consulted: an event this process holds open can always be signalled.
  ::SetEvent(eventHandle_.get());
}

}  // namespace psp
