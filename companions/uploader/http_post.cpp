#include "companions/uploader/http_post.h"

#include "companions/uploader/winhttp_handle.h"

namespace psp::uploader {

uint32_t PostBytes(const std::wstring& url, const std::vector<uint8_t>& body, uint32_t channel,
                   const HttpTimeouts& timeouts) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return 0;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return 0;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (host.empty()) return 0;
  if (path.empty()) path = L"/";

  UniqueWinHttp session(::WinHttpOpen(L"vuvoruze/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return 0;
  if (!::WinHttpSetTimeouts(session.get(), timeouts.resolveMs, timeouts.connectMs,
                            timeouts.sendMs, timeouts.receiveMs))
    return 0;
  UniqueWinHttp connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return 0;
  const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  UniqueWinHttp request(::WinHttpOpenRequest(connection.get(), L"POST", path.c_str(), nullptr,
                                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                             flags));
  if (!request) return 0;

  // A redirect would repeat the body to another place; the server answers here or not at all.
  DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  ::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);

  // The wait for the answer's first bytes has a limit of its own, which not
  // every WinHTTP takes from the receive time-out.
  DWORD responseMs = static_cast<DWORD>(timeouts.receiveMs);
  ::WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseMs,
                     sizeof responseMs);

  const std::wstring headers = L"Content-Type: application/octet-stream\r\nX-Dump-Channel: " +
                               std::to_wstring(channel) + L"\r\n";
  const auto size = static_cast<DWORD>(body.size());
  void* data = body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<uint8_t*>(body.data());
  if (!::WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                            data, size, size, 0))
    return 0;
  if (!::WinHttpReceiveResponse(request.get(), nullptr)) return 0;

  DWORD statusCode = 0;
  DWORD statusSize = sizeof statusCode;
  if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &statusCode, &statusSize,
                             WINHTTP_NO_HEADER_INDEX))
    return 0;
  return statusCode;
}

}  // namespace psp::uploader
