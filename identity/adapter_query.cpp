#include "identity/adapter_query.h"

#include <cstring>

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

bool QueryAdapters(std::vector<AdapterEntry>& out) {
  IP_ADAPTER_INFO entries[kAdapterBufferSize / sizeof(IP_ADAPTER_INFO)];
  ULONG size = kAdapterBufferSize;
  if (::GetAdaptersInfo(entries, &size) != ERROR_SUCCESS) return false;
  out = AdaptersFromInfoList(entries);
  return true;
}

}  // namespace psp
