// The threading runtime linked into the program (winpthreads) calls
// GetTickCount64 for its timed waits, which Windows has only from 6.0 on; an
// import of it would keep the program from loading on 5.2. Defining the
// import slot here takes the place of kernel32's: the runtime's calls go to
// psp::TickCount64, which uses GetTickCount64 where it exists and GetTickCount
// continued across its wraps before that.
#include "common/tick_clock.h"

extern "C" {
// The linker resolves the runtime's references to the import slot against
// this definition before it searches kernel32's import library.
ULONGLONG(WINAPI* __imp_GetTickCount64)() = psp::TickCount64;
}
