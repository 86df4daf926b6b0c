#pragma once
// A p-value as every output for people writes it (the terminal and the
// page alike; JSON carries the number and this text).
#include <string>

namespace psp::tool {

// Two significant digits ("0.032", "0.5", "1"); below 0.001 only the bound,
// "< 0.001": past it the normal approximations say little more, and no
// verdict at the rates used here turns on it.
std::string PValueText(double p);

}  // namespace psp::tool
