#pragma once
// The processors this process may run on: its affinity (a CPU set, a
// container's limit, taskset), not every core of the machine.
namespace psp::tool {

// At least 1.
unsigned UsableCpus();

}  // namespace psp::tool
