#pragma once
// Working directories, and the files the program writes inside them: a
// directory or file of its own, not a name surrogate (junction, mount point,
// symbolic link) or a hard link that would send the writes somewhere else.
// A directory is held by a handle through which the program makes its
// files, so that they land in the directory that was checked even when
// somebody renames it meanwhile.
#include <windows.h>

#include <cstdint>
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

// What a settings file that is not a plain file of its own yields.
inline constexpr Status kNotAPlainFile = FailureFromWin32(ERROR_ACCESS_DENIED);

// For a settings file that the program rewrites (WriteIniValueThroughHold):
// opens `name` inside the held directory `dir`, whose path is dirPath, for
// reading and writing, making it empty when it is missing, and holds it in
// out. 0 when it is a file of its own with that one name; a failure, and out
// empty, when it cannot be opened or made, or is a directory, a name
// surrogate, or a file with other names too (a hard link there would lead
// the write into someone else's file). The hold shares reading only: the
// name can be neither deleted nor renamed, nor the file written by anyone
// else (the profile functions included), until the hold ends.
Status HoldPlainFile(HANDLE dir, const std::wstring& dirPath, const std::wstring& name,
                     UniqueHandle& out);

// Sets section/key (ASCII) to value in the file that `held` holds
// (HoldPlainFile), through that handle alone, laid out as the platform's
// profile writer lays it out (SetIniValue). 0 when written.
Status WriteIniValueThroughHold(HANDLE held, const char* section, const char* key,
                                const std::string& value);

// Reads the reparse tag of an open reparse point; false with the thread's
// last error set when it cannot. The one place the program asks for a tag.
using ReparseTagQuery = bool (*)(HANDLE file, uint32_t& tag);
// Tests replace the query (to answer as a FAT volume does); the program never does.
void SetReparseTagQuery(ReparseTagQuery query);
ReparseTagQuery DefaultReparseTagQuery();

}  // namespace psp
