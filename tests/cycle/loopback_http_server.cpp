#include "tests/cycle/loopback_http_server.h"

#include <ws2tcpip.h>

#include <cstdlib>
#include <cctype>
#include <cstring>
#include <utility>

namespace psp::test {
namespace {

struct WinsockUser {
  WinsockUser() {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUser() { ::WSACleanup(); }
};

class Socket {
 public:
  explicit Socket(SOCKET s = INVALID_SOCKET) : s_(s) {}
  ~Socket() {
    if (s_ != INVALID_SOCKET) ::closesocket(s_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET get() const { return s_; }
  SOCKET release() { return std::exchange(s_, INVALID_SOCKET); }

 private:
  SOCKET s_;
};

void EnsureWinsock() { static WinsockUser user; }

// A socket bound to 127.0.0.1 on a free port; its port in *port.
SOCKET BindLoopback(uint16_t* port) {
  EnsureWinsock();
  Socket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (s.get() == INVALID_SOCKET) return INVALID_SOCKET;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return INVALID_SOCKET;
  int size = sizeof address;
  if (::getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return INVALID_SOCKET;
  *port = ntohs(address.sin_port);
  return s.release();
}

size_t ContentLength(const std::string& headers) {
  std::string lower(headers);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(int statusCode) : statusCode_(statusCode) {
  uint16_t port = 0;
  Socket listener(BindLoopback(&port));
  if (listener.get() == INVALID_SOCKET || ::listen(listener.get(), 8) != 0) return;
  listener_ = listener.release();
  port_ = port;
  thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stopping_ = true;
  if (listener_ != INVALID_SOCKET) ::closesocket(listener_);  // ends the accept
  if (thread_.joinable()) thread_.join();
}

std::wstring LoopbackHttpServer::Url(const std::wstring& path) const {
  return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
}

std::vector<ReceivedRequest> LoopbackHttpServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::Serve() {
  while (!stopping_) {
    Socket client(::accept(listener_, nullptr, nullptr));
    if (client.get() == INVALID_SOCKET) return;
    Answer(client.get());
  }
}

void LoopbackHttpServer::Answer(SOCKET client) {
  DWORD timeoutMs = 20000;
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
               sizeof timeoutMs);
  std::string data;
  char buffer[4096];
  size_t headerEnd;
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const int got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    data.append(buffer, static_cast<size_t>(got));
  }
  ReceivedRequest request;
  const std::string head = data.substr(0, headerEnd + 2);
  const size_t firstSpace = head.find(' ');
  const size_t secondSpace = head.find(' ', firstSpace + 1);
  request.method = head.substr(0, firstSpace);
  request.target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  request.headers = head.substr(head.find("\r\n") + 2);
  const size_t length = ContentLength(head);
  std::string body = data.substr(headerEnd + 4);
  while (body.size() < length) {
    const int got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    body.append(buffer, static_cast<size_t>(got));
  }
  request.body.assign(body.begin(), body.end());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(request));
  }
  if (statusCode_ == kNeverAnswer) {
    while (!stopping_) ::Sleep(50);
    return;
  }
  const std::string answer = "HTTP/1.1 " + std::to_string(statusCode_) +
                             " Test\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  ::send(client, answer.data(), static_cast<int>(answer.size()), 0);
  ::shutdown(client, SD_SEND);
}

uint16_t UnusedLoopbackPort() {
  uint16_t port = 0;
  Socket s(BindLoopback(&port));
  return s.get() == INVALID_SOCKET ? 0 : port;
}

}  // namespace psp::test
