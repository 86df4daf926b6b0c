#pragma once
// Reads another process's command line and I/O counters through the native
// process-information query of ntdll.dll.
#include <windows.h>

#include <cstdint>

#include "collect/win_module.h"
#include "common/status.h"

namespace psp::NT {

class CNTProcess {
 public:
  CNTProcess() = default;
  virtual ~CNTProcess() = default;
  CNTProcess(const CNTProcess&) = delete;
  CNTProcess& operator=(const CNTProcess&) = delete;

  // Loads ntdll.dll from the system directory and finds the query, once.
  void LoadNtdll();
  // The process handle needs query-information and memory-read access.
  bool QueryIoCounters(HANDLE process, IO_COUNTERS* counters);
  // Reads at most limitBytes of the command line; writes no terminator, so
  // the caller passes a zeroed buffer at least two bytes longer than the limit.
  bool QueryCommandLine(HANDLE process, wchar_t* buffer, uint32_t limitBytes);

  bool HasEntryPoint() const { return query_ != nullptr; }

 private:
  using QueryInformationProcess = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

  WinMod::CWinModule ntdll_;
  QueryInformationProcess query_ = nullptr;
};

}  // namespace psp::NT
