// The report cycle of ZProcStartupPerfReporter: local report, upload decision,
// upload copy.
#include <windows.h>

#include <cstdlib>
#include <ctime>

#include "collect/collect_startup_records.h"
#include "driver/upload_decision.h"
#include "driver/uploader_launch.h"
#include "driver/zproc_startup_perf_reporter.h"
#include "identity/machine_id.h"
#include "locations/directory_hold.h"
#include "locations/install_path_value.h"
#include "locations/product_paths.h"
#include "locations/profile_file.h"
#include "report/report_file.h"

namespace psp {
namespace {

const wchar_t kSettingsSection[] = L"proc_startup_perf";

// 5 September 2011, 00:00:00 local time, daylight saving left to the platform.
int64_t UploadDateGate() {
  std::tm gate{};
  gate.tm_year = 2011 - 1900;
  gate.tm_mon = 9 - 1;
  gate.tm_mday = 5;
  gate.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&gate));
}

// Appends name to a directory; a directory that could not be resolved leaves
// nothing to append to, and then there is no path at all.
Status JoinPath(std::wstring& out, const std::wstring& dir, const wchar_t* name) {
  if (dir.empty()) {
    out.clear();
    return kStatusFail;
  }
  out = dir + name;
  return kStatusOk;
}

// The directory part of one of the cycle's file paths.
std::wstring DirectoryOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

std::wstring SeqNumFilePath() {
  std::wstring cfg;
  ProductPaths::Instance().GetCfgDir(cfg, false, true);
  std::wstring path;
  JoinPath(path, cfg, L"\\tvntray.ini");
  return path;
}

}  // namespace

Status ZProcStartupPerfReporter::Run() {
  WriteLocalReport();
  if (!ShouldUpload()) return kStatusOk;

  const int32_t n = ReadSeqNum();
  if (!IsUploadCountOpen(n)) return kStatusFail;

  std::wstring copyPath;
  UniqueHandle temp;
  ReportFile copy;
  // Temp must be a directory of its own and stays held, and so does the copy
  // while the uploader reads it: nobody can swap the one or change the other.
  if (Failed(GetUploadCopyPath(copyPath, n)) ||
      Failed(HoldPlainDirectory(DirectoryOf(copyPath), 0, temp)) ||
      Failed(copy.WriteHeld(copyPath, records_, collectError_, collectTickMs_, collectTime_))) {
    copy.Close();
    return kStatusFail;
  }
  if (Succeeded(LaunchUploader(copyPath))) WriteSeqNum(n + 1);
  // Let go of the copy before deleting it: the hold keeps deletion out too.
  // Also when the uploader still runs: it may keep the copy alive, nothing else does.
  copy.Close();
  ::DeleteFileW(copyPath.c_str());
  return kStatusOk;
}

Status ZProcStartupPerfReporter::WriteLocalReport() {
  if (records_.empty()) CollectStartupRecords(Target());

  std::wstring local, merge;
  if (Failed(GetLocalReportPath(local)) || Failed(GetMergeFilePath(merge))) return kStatusFail;
  // Nothing is deleted or written through an AppData that leads elsewhere.
  UniqueHandle appData;
  if (Failed(HoldPlainDirectory(DirectoryOf(local), 0, appData))) return kStatusFail;
  ::DeleteFileW(local.c_str());
  ::DeleteFileW(merge.c_str());

  ReportFile report;
  if (Failed(report.Write(local, records_, collectError_, collectTickMs_, collectTime_))) {
    report.Close();
    return kStatusFail;
  }
  ::MoveFileExW(local.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  report.Close();
  return kStatusOk;
}

bool ZProcStartupPerfReporter::ShouldUpload() {
  if (clock_.currentTime() > UploadDateGate()) return false;

  std::srand(clock_.tickCount());
  if (std::rand() >= kSampleThreshold) return false;

  if (!IsUploadEnabled()) return false;
  return IsUploadCountOpen(ReadSeqNum());
}

bool ZProcStartupPerfReporter::IsUploadEnabled() {
  std::wstring installDir, path;
  ProductPaths::Instance().GetInstallDir(installDir, true);
  if (!IsAbsoluteInstallDir(std::wstring_view(installDir)) ||
      Failed(JoinPath(path, installDir, L"\\AppData\\msg.ini")))
    return true;
  int32_t disable = -1;
  ProfileFile(path).ReadInt(kSettingsSection, L"disable", disable);
  return disable != 1;
}

int32_t ZProcStartupPerfReporter::ReadSeqNum() {
  int32_t n = -1;
  const std::wstring path = SeqNumFilePath();
  if (!path.empty()) ProfileFile(path).ReadInt(kSettingsSection, L"seq_num", n);
  return n < 0 ? 0 : n;
}

Status ZProcStartupPerfReporter::WriteSeqNum(int32_t n) {
  const std::wstring path = SeqNumFilePath();
  UniqueHandle cfg;
  // Not through a Cfg that leads elsewhere; a missing Cfg fails the write anyway.
  if (!path.empty() && Succeeded(HoldPlainDirectory(DirectoryOf(path), 0, cfg)))
    ProfileFile(path).WriteInt(kSettingsSection, L"seq_num", n);
  return kStatusOk;
}

Status ZProcStartupPerfReporter::GetLocalReportPath(std::wstring& out) {
  std::wstring dir;
  ProductPaths::Instance().GetAppDataDir(dir, true, true);
  return JoinPath(out, dir, L"\\proc_startup_perf.dat");
}

Status ZProcStartupPerfReporter::GetMergeFilePath(std::wstring& out) {
  std::wstring dir;
  ProductPaths::Instance().GetAppDataDir(dir, true, true);
  return JoinPath(out, dir, L"\\proc_merge.xml");
}

Status ZProcStartupPerfReporter::GetUploadCopyPath(std::wstring& out, int32_t n) {
  std::wstring dir, id;
  // The identifier is made, and stored, only for a Temp directory that resolved.
  if (Failed(ProductPaths::Instance().GetTempDir(dir, false, true)) || dir.empty()) {
    out.clear();
    return kStatusFail;
  }
  MachineId::Instance().Get(id);
  wchar_t suffix[32];
  swprintf(suffix, 32, L"_%d.dat", n);
  return JoinPath(out, dir, (L"\\proc_startup_perf_" + id + suffix).c_str());
}

Status ZProcStartupPerfReporter::LaunchUploader(const std::wstring& reportPath) {
  std::wstring installDir;
  ProductPaths::Instance().GetInstallDir(installDir, true);
  // Without an install directory of its own "\vuvoruze.exe" would name a
  // drive root's file, or one below the current directory.
  if (IsAbsoluteInstallDir(std::wstring_view(installDir)))
    LaunchUploaderAt(installDir, reportPath, clock_.uploaderWaitMs);
  return 1;
}

}  // namespace psp
