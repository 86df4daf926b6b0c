#pragma once
// Sets up the recording stand-in as an installation's uploader and reads
// back what it recorded.
#include <windows.h>

#include <string>
#include <vector>

namespace psp::test {

struct UploaderRecord {
  std::wstring commandLine;
  DWORD processId = 0;
  std::vector<std::wstring> args;  // as the platform splits the command line
};

// Copies record_uploader.exe into installDir as vuvoruze.exe.
bool InstallRecordingUploader(const std::wstring& installDir);

// Makes the installed stand-in wait this long before it exits.
void SetUploaderLinger(const std::wstring& installDir, DWORD lingerMs);

// Makes the installed stand-in crash once it has recorded (and lingered).
void SetUploaderCrash(const std::wstring& installDir);

// Makes the installed stand-in, while it runs, do to the copy it was handed
// what another user may: link it at linkPath and make it read-only.
void SetUploaderTamper(const std::wstring& installDir, const std::wstring& linkPath);

// Makes the installed stand-in leave the copy it was handed held by a
// scanner (hold_file.exe) that shares reading only, not deletion.
void SetUploaderScanner(const std::wstring& installDir);
// Ends that scanner once the test is done with the held copy; false when
// the stand-in recorded none.
bool EndUploaderScanner(const std::wstring& installDir);

// False when the stand-in in installDir has not recorded a start.
bool ReadUploaderRecord(const std::wstring& installDir, UploaderRecord& out);

// Polls for the record for at most timeoutMs.
bool WaitForUploaderRecord(const std::wstring& installDir, UploaderRecord& out, DWORD timeoutMs);

// The copy of the report the stand-in received.
std::wstring ReceivedReportPath(const std::wstring& installDir);

// What the stand-in found when it tried to open the report for writing while
// it ran: "refused", "allowed", or "" when it did not try.
std::wstring ReportWriteAttempt(const std::wstring& installDir);

}  // namespace psp::test
