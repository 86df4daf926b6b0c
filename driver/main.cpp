// proc_startup_perf.exe: measures the processes running after system start and
// writes them into a report. Takes no arguments; the exit code is always 1.
#include "driver/entry.h"

int wmain(int /*argc*/, wchar_t** /*argv*/) { return psp::RunEntry(); }
