#include "companions/uploader/uploader_options.h"

#include "common/byte_order.h"
#include "format/report_format.h"

namespace psp::uploader {
namespace {

std::optional<uint32_t> ParseChannel(const std::wstring& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - L'0');
  }
  return value;
}

}  // namespace

std::optional<UploaderOptions> ParseUploaderArgs(const std::vector<std::wstring>& args) {
  UploaderOptions options;
  bool haveReport = false, haveServer = false, haveChannel = false;
  for (size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return std::nullopt;
    const std::wstring& name = args[i];
    const std::wstring& value = args[i + 1];
    if (name == L"/reportlog" && !haveReport) {
      options.reportPath = value;
      haveReport = true;
    } else if (name == L"/server_address" && !haveServer) {
      options.serverAddress = value;
      haveServer = true;
    } else if (name == L"/dump_channel" && !haveChannel) {
      const std::optional<uint32_t> channel = ParseChannel(value);
      if (!channel) return std::nullopt;
      options.channel = *channel;
      haveChannel = true;
    } else {
      return std::nullopt;
    }
  }
  if (options.reportPath.empty() || options.serverAddress.empty()) return std::nullopt;
  return options;
}

bool LooksLikeReport(std::span<const uint8_t> bytes) {
  if (bytes.size() < report::kHeaderSize) return false;
  return LoadLE32(bytes.data() + report::kHeaderVersionOffset) == report::kFormatVersion &&
         LoadLE32(bytes.data() + report::kHeaderMagicOffset) == report::kMagic;
}

}  // namespace psp::uploader
