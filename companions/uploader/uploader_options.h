#pragma once
// The uploader's switches and its check of the file it is given. Portable.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace psp::uploader {

struct UploaderOptions {
  std::wstring reportPath;     // after "/reportlog"
  std::wstring serverAddress;  // after "/server_address"
  uint32_t channel = 0;        // after "/dump_channel"
};

// Arguments without the program name. Empty when a switch is unknown, lacks
// its value or is repeated, when the channel is not a decimal number, or
// when the report path or the server address is missing.
std::optional<UploaderOptions> ParseUploaderArgs(const std::vector<std::wstring>& args);

// True when the bytes start with a whole report header of the supported
// version and magic.
bool LooksLikeReport(std::span<const uint8_t> bytes);

}  // namespace psp::uploader
