#pragma once
#include <cstddef>

namespace psp::tool {

// The width of the terminal standard output goes to; 0 when it goes elsewhere
// (then lines are not cut).
size_t TerminalWidth();

}  // namespace psp::tool
