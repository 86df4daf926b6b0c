#pragma once
// Working directories, and the files the program writes inside them: a
// directory or file of its own, not a name surrogate (junction, mount point,
// symbolic link) or a hard link that would send the writes somewhere else.
// A directory is held by a handle through which the program makes its
// files, so that they land in the directory that was checked even when
// somebody renames it meanwhile.
#include <windows.h>

#include <string>

#include "common/handles.h"
#include "common/status.h"

namespace psp {

// What a working directory that is not a directory of its own yields.
inline constexpr Status kNotAPlainDirectory = FailureFromWin32(ERROR_DIRECTORY);

// Opens dir itself (a reparse point is opened, not followed) with access
// and for listing, shared for reading, writing and deletion, so that the
// hold stands beside any other program that has dir open, with delete
// access too. 0 when dir is a directory of its own (a reparse point that is
// no name surrogate, such as a deduplicated or cloud folder, is one); a
// failure, and out empty, when it is missing, not a directory or a name
// surrogate. The hold does not keep dir's name: work inside it goes through
// the handle (OpenInDirectory).
Status HoldPlainDirectory(const std::wstring& dir, DWORD access, UniqueHandle& out);

// What a file to be written by name that is not a plain file yields.
inline constexpr Status kNotAPlainFile = FailureFromWin32(ERROR_ACCESS_DENIED);

// For a file that a platform function then writes by name (the profile
// functions): opens `name` inside the held directory `dir`, whose path is
// dirPath, making it empty when it is missing, and holds it in out until the
// write is done. 0 when it is a file of its own with that one name and
// dirPath + "\" + name still leads to it; a failure, and out empty, when it
// cannot be opened or made, or is a directory, a name surrogate, a file with
// other names too (a hard link there would lead the write into someone
// else's file), or another file than the path names. The hold reads and
// shares reading and writing but not deletion: the writer gets in, and the
// name can be neither deleted nor renamed, so no link can take its place.
Status HoldPlainFile(HANDLE dir, const std::wstring& dirPath, const std::wstring& name,
                     UniqueHandle& out);

// For when the profile writer refuses a file held by HoldPlainFile (one that
// would open it sharing nothing): sets section/key (ASCII) to value in the
// held file itself, through a second handle opened inside the held
// directory `dir` that must reach the same file as `held`. 0 when written.
Status WriteIniValueThroughHold(HANDLE dir, const std::wstring& name, HANDLE held,
                                const char* section, const char* key, const std::string& value);

}  // namespace psp
