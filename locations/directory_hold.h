#pragma once
// Working directories, and files written by name inside them, as the
// program writes into them: a directory or file of its own, not a reparse
// point (junction, symbolic link, mount point) or a hard link that would
// send the writes somewhere else; a directory is held so that nobody can
// rename, remove or replace it meanwhile.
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

// What a file to be written by name that is not a plain file yields.
inline constexpr Status kNotAPlainFile = FailureFromWin32(ERROR_ACCESS_DENIED);

// For a file that a platform function then writes by name (the profile
// functions): looks at path itself (a reparse point is opened, not
// followed), making it, empty, when it is missing. 0 when it is a plain file
// with that one name; a failure when it cannot be opened or made, or is a
// directory, a reparse point or a file with other names too (a hard link
// there would lead the write into someone else's file). Nothing is held
// afterwards: a handle that kept the name would stand in the writer's way,
// so a link planted at the name after this check is not caught.
Status EnsurePlainFile(const std::wstring& path);

}  // namespace psp
