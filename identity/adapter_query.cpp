#include "identity/adapter_query.h"

#include <cstring>
#include <cwchar>
#include <iterator>

#include "common/handles.h"

namespace psp {

static_assert(sizeof(IP_ADAPTER_INFO) == 704, "64-bit adapter entry layout");
static_assert(kAdapterBufferSize == 10 * sizeof(IP_ADAPTER_INFO));

std::vector<AdapterEntry> AdaptersFromInfoList(const IP_ADAPTER_INFO* first) {
  std::vector<AdapterEntry> adapters;
  for (const IP_ADAPTER_INFO* info = first; info != nullptr; info = info->Next) {
    AdapterEntry entry;
    // The platform terminates the text; strnlen keeps a damaged entry inside its field.
    entry.description.emplace(info->Description,
                              ::strnlen(info->Description, sizeof info->Description));
    entry.addressLength = info->AddressLength;
    static_assert(sizeof info->Address == sizeof entry.address);
    std::memcpy(entry.address.data(), info->Address, sizeof info->Address);
    adapters.push_back(std::move(entry));
  }
  return adapters;
}

namespace {

using GetAdaptersInfoFn = ULONG(WINAPI*)(IP_ADAPTER_INFO*, ULONG*);

// The IP helper library of the system's own directory, loaded only here:
// a run that uploads nothing never pays for it.
UniqueLibrary LoadIpHelper() {
  wchar_t path[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
  const wchar_t kName[] = L"\\iphlpapi.dll";
  if (length == 0 || length + std::size(kName) > MAX_PATH) return UniqueLibrary();
  std::wmemcpy(path + length, kName, std::size(kName));
  return UniqueLibrary(::LoadLibraryW(path));
}

}  // namespace

bool QueryAdapters(std::vector<AdapterEntry>& out) {
  const UniqueLibrary ipHelper = LoadIpHelper();
  if (!ipHelper) return false;
  const auto getAdaptersInfo = reinterpret_cast<GetAdaptersInfoFn>(
      reinterpret_cast<void*>(::GetProcAddress(ipHelper.get(), "GetAdaptersInfo")));
  if (!getAdaptersInfo) return false;
  IP_ADAPTER_INFO entries[kAdapterBufferSize / sizeof(IP_ADAPTER_INFO)];
  ULONG size = kAdapterBufferSize;
  if (getAdaptersInfo(entries, &size) != ERROR_SUCCESS) return false;
  out = AdaptersFromInfoList(entries);
  return true;
}

}  // namespace psp
