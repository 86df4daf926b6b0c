#pragma once
// The Windows version as the system reports it to this program, and the two
// rules by which the program compares it. The manifest declares no supported
// systems, so every system from 6.2 on reports itself as 6.2.
#include <windows.h>

namespace psp {

struct ReportedVersion {
  DWORD major = 0;
  DWORD minor = 0;
};

// GetVersionExW with only the size field set (276). Its own result is not
// examined: should it fail, both numbers stay 0, an old system to both rules.
inline ReportedVersion ReportedWindowsVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ::GetVersionExW(&info);
#pragma GCC diagnostic pop
  return {info.dwMajorVersion, info.dwMinorVersion};
}

// Whether the service's table applies: the major number at least 6 and the
// minor number at least 2, each compared on its own, unsigned, as the product
// has always done. 6.2 passes, 6.0 and 6.1 do not; so would not a 7.0 or a
// 10.0, which the manifest keeps from being reported.
inline bool ReportsAtLeast62() {
  const ReportedVersion v = ReportedWindowsVersion();
  return v.major >= 6 && v.minor >= 2;
}

// Whether the working directories keep the access list they inherit: the
// major number minus 6, as a signed number, is not negative. Systems before
// 6 give each new directory a list of its own.
inline bool IsVistaOrLater() { return static_cast<int>(ReportedWindowsVersion().major) - 6 >= 0; }

}  // namespace psp
