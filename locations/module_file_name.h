#pragma once
// Full file names of loaded modules.
#include <windows.h>

#include <string>

namespace psp {

// The module's full file name (module null: the process's executable). False
// when there is none or it does not fit 260 characters: a cut-off name would
// point into some other directory.
bool GetModuleFilePath(HMODULE module, std::wstring& out);

// The module that holds this code.
HMODULE ThisModule();

}  // namespace psp
