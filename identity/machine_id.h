#pragma once
// The stable 40-character machine identifier that upload copies are named with.
#include <string>

namespace psp {

class MachineId {
 public:
  static MachineId& Instance();
  // Builds the identifier once per process, then serves the cache.
  void Get(std::wstring& out);
};

}  // namespace psp
