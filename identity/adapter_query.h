#pragma once
// The platform's adapter list, reduced to what the address selection needs.
#include <winsock2.h>
#include <iphlpapi.h>

#include <vector>

#include "identity/adapter_selection.h"

namespace psp {

// Room for ten entries of the 64-bit layout; the list is asked for once.
inline constexpr unsigned long kAdapterBufferSize = 7040;

// One GetAdaptersInfo call into the fixed buffer; false when it fails,
// including when the list does not fit.
bool QueryAdapters(std::vector<AdapterEntry>& out);

// Follows the list from its first entry in the platform's order.
std::vector<AdapterEntry> AdaptersFromInfoList(const IP_ADAPTER_INFO* first);

}  // namespace psp
