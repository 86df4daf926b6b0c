#pragma once
// Whether the service's table applies on this system: under the 32-bit
// emulation of a 64-bit system, or a reported version of at least 6.2.
namespace psp {

bool ServicePathApplies();

}  // namespace psp
