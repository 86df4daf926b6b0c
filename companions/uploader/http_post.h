#pragma once
// One HTTP POST with WinHTTP, every step bounded by a time-out.
#include <cstdint>
#include <string>
#include <vector>

namespace psp::uploader {

// Each bounds one step, so a dead or silent server ends the upload well
// inside the ten minutes the product waits for the uploader.
struct HttpTimeouts {
  int resolveMs = 10000;
  int connectMs = 10000;
  int sendMs = 20000;
  int receiveMs = 20000;
};

// Sends body to url ("http://" or "https://") with the channel in a
// header. Returns the server's status code, or 0 when no answer arrived.
uint32_t PostBytes(const std::wstring& url, const std::vector<uint8_t>& body, uint32_t channel,
                   const HttpTimeouts& timeouts);

}  // namespace psp::uploader
