#pragma once
// The product's tray log "tovintray.log" beside the program, switched on by a
// marker file "debug.log" there; one time-stamped UTF-16 line per call.
#include <windows.h>

#include <string>

#include "common/handles.h"

namespace psp {

class TrayLog {
 public:
  static constexpr size_t kPathChars = 260;
  static constexpr size_t kMessageChars = 1039;
  // How long a line waits for another thread's line before it is dropped:
  // the 1000 sleeps of 1 ms it was meant as, in time (a sleep of 1 ms lasts
  // a whole clock tick on Windows, 10-16 ms).
  static constexpr uint32_t kLockWaitMs = 1000;

  // The object for the program's own directory.
  static TrayLog& Instance();

  // directory ends in a backslash. Creates "log\" there; logging is on when
  // "debug.log" exists now. A directory too long for the fixed paths leaves
  // logging off; an empty one (the program's name was not to be had) leaves
  // it off and makes nothing.
  explicit TrayLog(const std::wstring& directory);
  TrayLog(const TrayLog&) = delete;
  TrayLog& operator=(const TrayLog&) = delete;

  // Wide printf format (%s takes a wide string); the line is dropped when the
  // lock or the file cannot be had.
  void Write(const wchar_t* format, ...);

  bool enabled() const { return enabled_ != 0; }

 private:
  void WriteLine(const wchar_t* message);

  wchar_t enableMarkerPath_[kPathChars] = {};
  wchar_t logPath_[kPathChars] = {};
  int32_t enabled_ = 0;
  CriticalSection lock_;
};

// The running program's directory, ending in a backslash; empty when the
// program's full name cannot be had whole.
std::wstring ProgramDirectory();

}  // namespace psp
