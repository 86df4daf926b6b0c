#include "driver/uploader_launch.h"

#include <windows.h>

#include <vector>

#include "common/handles.h"

namespace psp {

// The peer expects the 64-bit layout of the wide start-up information.
static_assert(sizeof(STARTUPINFOW) == 104);

Status LaunchUploaderAt(const std::wstring& installDir, const std::wstring& reportPath,
                        uint32_t waitMs) {
  const std::optional<std::wstring> commandLine =
      BuildUploaderCommandLine(installDir, reportPath, UploaderServerAddress());
  if (!commandLine) return kUploaderLaunchStatus;

  // The application name is given as well, so the program that runs is the
  // uploader of installDir whatever the command line's first token says.
  const std::wstring application = UploaderPath(installDir);
  std::vector<wchar_t> writable(commandLine->begin(), commandLine->end());
  writable.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info))
    return kUploaderLaunchStatus;

  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  // Not consulted: an uploader still running after the wait is left to finish.
  ::WaitForSingleObject(process.get(), waitMs);
  process.reset();
  thread.reset();
  return kUploaderLaunchStatus;
}

}  // namespace psp
