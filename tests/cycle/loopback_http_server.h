#pragma once
// A minimal HTTP server on 127.0.0.1 for tests: answers every request with a
// fixed status and keeps what it received.
#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace psp::test {

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::string headers;  // the header lines as they came
  std::vector<uint8_t> body;
};

class LoopbackHttpServer {
 public:
  // Listens on a free port and answers each request with statusCode; with
  // kNeverAnswer it reads requests and then stays silent until it ends.
  static constexpr int kNeverAnswer = 0;
  explicit LoopbackHttpServer(int statusCode);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  bool listening() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" + path
  std::wstring Url(const std::wstring& path) const;
  std::vector<ReceivedRequest> Requests();

 private:
  void Serve();
  void Answer(SOCKET client);

  int statusCode_;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  std::thread thread_;
};

// A loopback port on which nothing listens (taken and given back at once).
uint16_t UnusedLoopbackPort();

}  // namespace psp::test
