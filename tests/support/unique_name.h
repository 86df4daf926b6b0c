#pragma once
// Names for what tests make in places every process shares: folders, program
// copies (Wine's per-program settings are keyed by file name), events,
// registry keys.
#include <string>
#include <string_view>

namespace psp::test {

// prefix followed by this process's id, a count of the calls so far and the
// clock: unique among the processes running now and the leftovers of any
// earlier one that happened to have the same id.
std::string UniqueName(std::string_view prefix);
std::wstring UniqueName(std::wstring_view prefix);

}  // namespace psp::test
