#pragma once
// Starting the product's uploader on a report file. The declarations are
// portable; only LaunchUploaderAt needs the platform.
#include <cstdint>
#include <optional>
#include <string>

#include "common/status.h"

namespace psp {

// What the reporter waits for the uploader at most.
inline constexpr uint32_t kUploaderWaitMs = 600000;
// LaunchUploaderAt's status on every path: a launch that fails still counts.
inline constexpr Status kUploaderLaunchStatus = 1;

// "http://" + the build's upload host + the fixed dump path.
std::wstring UploaderServerAddress();

// installDir + "\vuvoruze.exe".
std::wstring UploaderPath(const std::wstring& installDir);

// The uploader's exact command line. Empty when the install directory or the
// report path holds a double quote: both come from outside text, and a quote
// would let that text end the quoted argument and choose what runs.
std::optional<std::wstring> BuildUploaderCommandLine(const std::wstring& installDir,
                                                     const std::wstring& reportPath,
                                                     const std::wstring& serverAddress);

// Starts the uploader of installDir on reportPath, waits at most waitMs for it
// to end (it is left running after that) and closes both handles. Launches
// nothing when BuildUploaderCommandLine refuses. Returns kUploaderLaunchStatus.
Status LaunchUploaderAt(const std::wstring& installDir, const std::wstring& reportPath,
                        uint32_t waitMs);

}  // namespace psp
