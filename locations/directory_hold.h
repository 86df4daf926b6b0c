#pragma once
// Working directories as the program writes into them: a directory of its
// own, not a reparse point (junction, symbolic link, mount point) that
// would send the writes somewhere else, held so that nobody can rename,
// remove or replace it meanwhile.
#include <windows.h>

#include <string>

#include "common/handles.h"
#include "common/status.h"

namespace psp {

// What a working directory that is not a plain directory yields.
inline constexpr Status kNotAPlainDirectory = FailureFromWin32(ERROR_DIRECTORY);

// True for the attributes of a directory that is not a reparse point.
constexpr bool IsPlainDirectory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Opens dir itself (a reparse point is opened, not followed) with access
// and for listing, so that the open counts against others' sharing, shared
// for reading and writing but never for deletion: while out is open, dir
// cannot be renamed or removed. 0 when dir is a plain directory; a failure,
// and out empty, when it is missing, not a directory or a reparse point.
Status HoldPlainDirectory(const std::wstring& dir, DWORD access, UniqueHandle& out);

}  // namespace psp
