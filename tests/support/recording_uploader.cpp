#include "tests/support/recording_uploader.h"

#include "tests/support/test_support.h"

namespace psp::test {

bool InstallRecordingUploader(const std::wstring& installDir) {
  return ::CopyFileW((BinDir() + L"\\record_uploader.exe").c_str(),
                     (installDir + L"\\vuvoruze.exe").c_str(), FALSE) != FALSE;
}

void SetUploaderLinger(const std::wstring& installDir, DWORD lingerMs) {
  ::WritePrivateProfileStringW(L"uploader", L"linger_ms", std::to_wstring(lingerMs).c_str(),
                               (installDir + L"\\uploader_test.ini").c_str());
}

void SetUploaderCrash(const std::wstring& installDir) {
  ::WritePrivateProfileStringW(L"uploader", L"crash", L"1",
                               (installDir + L"\\uploader_test.ini").c_str());
}

void SetUploaderTamper(const std::wstring& installDir, const std::wstring& linkPath) {
  ::WritePrivateProfileStringW(L"uploader", L"tamper_link", linkPath.c_str(),
                               (installDir + L"\\uploader_test.ini").c_str());
}

void SetUploaderScanner(const std::wstring& installDir) {
  ::WritePrivateProfileStringW(L"uploader", L"scanner", (BinDir() + L"\\hold_file.exe").c_str(),
                               (installDir + L"\\uploader_test.ini").c_str());
}

bool EndUploaderScanner(const std::wstring& installDir) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(installDir + L"\\uploader_scanner.txt", bytes)) return false;
  const std::wstring pid(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  const UniqueHandle scanner(
      ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(std::stoul(pid))));
  if (!scanner) return false;
  ::TerminateProcess(scanner.get(), 0);
  return ::WaitForSingleObject(scanner.get(), 30000) == WAIT_OBJECT_0;
}

bool ReadUploaderRecord(const std::wstring& installDir, UploaderRecord& out) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(installDir + L"\\uploader_record.txt", bytes)) return false;
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()),
                          bytes.size() / sizeof(wchar_t));
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  if (lines.size() < 2) return false;
  out.commandLine = lines[0];
  out.processId = static_cast<DWORD>(std::stoul(lines[1]));
  out.args.assign(lines.begin() + 2, lines.end());
  return true;
}

bool WaitForUploaderRecord(const std::wstring& installDir, UploaderRecord& out, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  while (!ReadUploaderRecord(installDir, out)) {
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::Sleep(50);
  }
  return true;
}

std::wstring ReceivedReportPath(const std::wstring& installDir) {
  return installDir + L"\\uploader_received.dat";
}

std::wstring ReportWriteAttempt(const std::wstring& installDir) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(installDir + L"\\uploader_write.txt", bytes)) return L"";
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

}  // namespace psp::test
