#pragma once
// How much a handle count may wander over many runs without a leak: Wine
// opens a few objects of its own lazily. A leak of one handle per run grows
// it by the number of runs, far more than this.
namespace psp {

inline constexpr long kHandleSlack = 2;

}  // namespace psp
