#pragma once
// Owner of a WinHTTP session, connection or request handle.
#include <windows.h>
#include <winhttp.h>

#include "common/handles.h"

namespace psp::uploader {

struct WinHttpHandleTraits {
  static HINTERNET Invalid() { return nullptr; }
  static bool IsValid(HINTERNET h) { return h != nullptr; }
  static void Release(HINTERNET h) { ::WinHttpCloseHandle(h); }
};
using UniqueWinHttp = UniqueOwner<HINTERNET, WinHttpHandleTraits>;

}  // namespace psp::uploader
