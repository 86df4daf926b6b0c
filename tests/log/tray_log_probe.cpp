// tray_log_probe.exe [count]: writes one line through TrayLog::Instance, a
// message of count 'm' characters (default "probe line"), so tests see the
// log beside a program of their own.
#include <string>

#include "log/tray_log.h"

int wmain(int argc, wchar_t** argv) {
  const std::wstring message =
      argc > 1 ? std::wstring(static_cast<size_t>(_wtol(argv[1])), L'm') : L"probe line";
  psp::TrayLog::Instance().Write(message.c_str());
  return 0;
}
