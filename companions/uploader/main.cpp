// vuvoruze.exe /reportlog <file> /server_address <url> /dump_channel <n>
// Sends the report file as the body of an HTTP POST. Exits 0 on a 2xx answer;
// prints nothing.
#include <windows.h>

#include <vector>

#include "common/handles.h"
#include "companions/uploader/http_post.h"
#include "companions/uploader/uploader_options.h"

namespace {

enum ExitCode : int {
  kUploaded = 0,
  kBadArguments = 2,
  kUnreadableFile = 3,
  kNotAReport = 4,
  kNoAnswer = 5,
  kRefused = 6,
};

// Reports are small; anything far larger is not one.
constexpr LONGLONG kMaxReportBytes = 64ll * 1024 * 1024;

bool ReadReport(const std::wstring& path, std::vector<uint8_t>& out) {
  psp::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxReportBytes) return false;
  out.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!out.empty() &&
      !::ReadFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &read, nullptr))
    return false;
  return read == out.size();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto options = psp::uploader::ParseUploaderArgs(args);
  if (!options) return kBadArguments;

  // The file is read whole and closed before the upload, so the caller can
  // delete it as soon as this process ends.
  std::vector<uint8_t> body;
  if (!ReadReport(options->reportPath, body)) return kUnreadableFile;
  if (!psp::uploader::LooksLikeReport(body)) return kNotAReport;

  const uint32_t status =
      psp::uploader::PostBytes(options->serverAddress, body, options->channel, {});
  if (status == 0) return kNoAnswer;
  return status >= 200 && status < 300 ? kUploaded : kRefused;
}
