#pragma once
// The name an upload copy carries: "proc_startup_perf_" + the 40-character
// machine identifier + "_" + the upload number + ".dat".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace psp::tool {

struct UploadCopyName {
  std::string machineId;  // 40 lowercase hexadecimal digits
  uint32_t uploadNumber = 0;
};

// The identifier and number when the last element of path is an upload
// copy's name (the file's extension in any case, since copies pass through
// Windows machines); nothing for every other name.
std::optional<UploadCopyName> ParseUploadCopyName(std::string_view path);

}  // namespace psp::tool
