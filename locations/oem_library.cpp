#include "locations/oem_library.h"

#include <shlwapi.h>

#include <new>

#include "common/module_file_name.h"
#include "locations/oem_string_answer.h"

// Referenced from the link line (-u) so that this object, and with it the
// start-up construction below, stays in every program that links the library.
extern "C" {
int psp_oem_library_startup = 0;
}

namespace psp {
namespace {

using QueryOemIntFn = int32_t (*)(int32_t id, int32_t* value);
using QueryOemStrFn = int32_t (*)(int32_t id, wchar_t* buffer, ULONG_PTR* capacity);

// Storage that is never destroyed: the library stays loaded and the event open
// until the process ends.
alignas(OemLibrary) unsigned char instanceStorage[sizeof(OemLibrary)];
OemLibrary* instance = nullptr;

struct StartupConstruction {
  StartupConstruction() { OemLibrary::Instance(); }
} startupConstruction;

// Holds the lock, when there is one, for a query's whole scope.
class QueryLock {
 public:
  explicit QueryLock(ILockerMode* lock) : lock_(lock) {
    if (lock_) lock_->Lock();
  }
  ~QueryLock() {
    if (lock_) lock_->Unlock();
  }
  QueryLock(const QueryLock&) = delete;
  QueryLock& operator=(const QueryLock&) = delete;

 private:
  ILockerMode* lock_;
};

template <typename Fn>
Fn AsExport(FARPROC proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace

OemLibrary& OemLibrary::Instance() {
  if (!instance) instance = new (instanceStorage) OemLibrary();
  return *instance;
}

OemLibrary::OemLibrary() : lock_(new (std::nothrow) ZLockerEvent(kOemLockEventName)) {}

bool OemLibrary::Load(const wchar_t* moduleName) {
  if (loadAttempted_ == 1) return module_.valid();
  loadAttempted_ = 1;

  // Without the module's own file name there is no directory to look in; a
  // bare name would be taken from the current directory, which anyone may own.
  HMODULE owner = nullptr;
  if (moduleName) {
    owner = ::GetModuleHandleW(moduleName);
    if (!owner) return false;
  }
  std::wstring path;
  if (!GetModuleDirectory(owner, path)) return false;
  path += kOemLibraryName;

  if (!::PathFileExistsW(path.c_str())) return false;
  module_.reset(::LoadLibraryW(path.c_str()));
  return module_.valid();
}

FARPROC OemLibrary::Export(const char* name) const {
  return module_ ? ::GetProcAddress(module_.get(), name) : nullptr;
}

int32_t OemLibrary::QueryInt(int32_t id, int32_t* value) {
  QueryLock held(lock_.get());
  FARPROC proc = Export("QueryOEMInt");
  if (!proc) return 0;
  return AsExport<QueryOemIntFn>(proc)(id, value);
}

int32_t OemLibrary::QueryString(int32_t id, std::wstring& out) {
  QueryLock held(lock_.get());
  FARPROC proc = Export("QueryOEMStrW");
  if (!proc) return 0;
  auto query = AsExport<QueryOemStrFn>(proc);
  return RunOemStringQuery<wchar_t>(
      [&](wchar_t* buffer, uintptr_t* capacity) {
        ULONG_PTR slot = *capacity;
        const int32_t result = query(id, buffer, &slot);
        *capacity = slot;
        return result;
      },
      out);
}

}  // namespace psp
