#pragma once

namespace psp {

// The whole run behind the entry point: privileges, COM, one report cycle.
// Returns the process exit code, 1 on every run.
int RunEntry();

}  // namespace psp
