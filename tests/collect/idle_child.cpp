// collect_idle_child.exe [anything]: does nothing for two minutes, so tests
// have a process with a known command line to look for.
#include <windows.h>

int wmain() {
  ::Sleep(120000);
  return 0;
}
