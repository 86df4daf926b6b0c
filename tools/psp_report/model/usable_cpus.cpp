#include "tools/psp_report/model/usable_cpus.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

#include <bit>
#include <thread>

namespace psp::tool {

unsigned UsableCpus() {
#if defined(_WIN32)
  // The mask of the process's processor group: at most 64 processors.
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

}  // namespace psp::tool
