// The report cycle of ZProcStartupPerfReporter: local report, upload decision,
// upload copy.
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "collect/collect_startup_records.h"
#include "common/file_identity.h"
#include "common/nt_file.h"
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
const char kSettingsSectionText[] = "proc_startup_perf";  // the same, as file text

// 5 September 2011, 00:00:00 local time, daylight saving left to the platform.
int64_t UploadDateGate() {
  std::tm gate{};
  gate.tm_year = 2011 - 1900;
  gate.tm_mon = 9 - 1;
  gate.tm_mday = 5;
  gate.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&gate));
}

// dir + name. The directory operations' statuses are not consulted: a
// directory that could not be resolved leaves dir empty, and then there is
// no path at all (E_FAIL, out empty) rather than a name in the drive's root.
Status FileInDirectory(std::wstring& out, const std::wstring& dir, const wchar_t* name) {
  if (dir.empty()) {
    out.clear();
    return kStatusFail;
  }
  out = dir + name;
  return kStatusOk;
}

// The directory part of one of the cycle's file paths.
std::wstring DirectoryOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

// What became of the upload copy's name.
enum class CopyRemoval {
  kDeleted,
  kStillTheCopy,  // the copy is there and refused deletion (a reader holds it without sharing it)
  kNotTheCopy,    // the name leads to another file by now, or the copy was never known
};

// Removes the upload copy's name from Temp once the uploader is done with
// it, whatever another user did meanwhile to the copy's attributes: the
// copy's own hold is let go, the name is opened again through the held Temp
// for deletion, and when that still is the copy, it is deleted through that
// handle, read-only or not. A name that leads to another file by then is
// left alone. Any other name linked to the copy keeps it.
CopyRemoval RemoveHeldCopy(HANDLE temp, const std::wstring& name, ReportFile& copy) {
  FileIdentity held;
  const bool known = copy.handle() && IdentityOf(copy.handle(), held);
  // The hold refuses deletion to everyone, this program included.
  copy.Close();
  if (!known) return DeleteInDirectory(temp, name) ? CopyRemoval::kDeleted : CopyRemoval::kNotTheCopy;
  const auto isTheCopy = [&held](HANDLE file) {
    FileIdentity now;
    return file && IdentityOf(file, now) && now == held;
  };
  const UniqueHandle file(OpenInDirectory(
      temp, name, DELETE | FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0, true));
  if (file) {
    if (!isTheCopy(file.get())) return CopyRemoval::kNotTheCopy;
    return DeleteByHandleReadOnlyToo(file.get()) ? CopyRemoval::kDeleted : CopyRemoval::kStillTheCopy;
  }
  // A reader that does not share deletion keeps out a handle that may
  // delete, but not one that reads attributes only.
  const UniqueHandle seen(OpenInDirectory(temp, name, 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          OPEN_EXISTING, 0, true));
  return isTheCopy(seen.get()) ? CopyRemoval::kStillTheCopy : CopyRemoval::kNotTheCopy;
}

std::wstring SeqNumFilePath() {
  std::wstring cfg;
  ProductPaths::Instance().GetCfgDir(cfg, false, true);
  std::wstring path;
  FileInDirectory(path, cfg, L"\\tvntray.ini");
  return path;
}

}  // namespace

Status ZProcStartupPerfReporter::Run() {
  // The entry hands in an empty reporter, so every run collects exactly once.
  // The status is not consulted: a failed walk shows as collectError in the
  // report's header.
  if (collection_.records.empty()) CollectStartupRecords(collection_);
  // Not consulted either: without a local report the upload may still be due.
  WriteLocalReport(collection_);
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
      Failed(copy.WriteHeld(copyPath, collection_, temp.get()))) {
    copy.Close();
    return kStatusFail;
  }
  if (Succeeded(LaunchUploader(copyPath))) WriteSeqNum(n + 1);
  // A copy that a reader (the uploader still at work, a scanner) holds
  // without sharing its deletion goes when the system next starts, as the
  // local report does; the request is not consulted either.
  if (RemoveHeldCopy(temp.get(), NameInDirectoryOf(copyPath), copy) == CopyRemoval::kStillTheCopy)
    ::MoveFileExW(copyPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return kStatusOk;
}

Status ZProcStartupPerfReporter::WriteLocalReport(const Collection& collection) {
  std::wstring local, merge;
  if (Failed(GetLocalReportPath(local)) || Failed(GetMergeFilePath(merge))) return kStatusFail;
  // Nothing is deleted or written through an AppData that leads elsewhere.
  // Everything below is done through the held directory: renamed
  // meanwhile, it still gets the report, and a link put at its old name gets
  // nothing.
  UniqueHandle appData;
  if (Failed(HoldPlainDirectory(DirectoryOf(local), 0, appData))) return kStatusFail;
  // Not consulted: a missing file is the usual case. The old report is not
  // deleted here: the writer frees its name, by renaming it aside before
  // deleting it, so that a process still reading it cannot keep the name
  // taken, and a file already deleted while held could no longer be renamed.
  DeleteInDirectory(appData.get(), NameInDirectoryOf(merge));
  // What a run killed between renaming the old report aside and deleting it left.
  RemoveAsideNames(appData.get(), NameInDirectoryOf(local));

  ReportFile report;
  if (Failed(report.Write(local, collection, appData.get()))) {
    report.Close();
    return kStatusFail;
  }
  // The local report describes this boot only: the system deletes it when it
  // next starts. Not consulted: without the right to register pending file
  // operations the report simply stays until a later run replaces it.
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
      Failed(FileInDirectory(path, installDir, L"\\AppData\\msg.ini")))
    return true;
  return ProfileFile(path).ReadInt(kSettingsSection, L"disable") != 1;
}

int32_t ZProcStartupPerfReporter::ReadSeqNum() {
  const std::wstring path = SeqNumFilePath();
  const int32_t n = path.empty() ? -1 : ProfileFile(path).ReadInt(kSettingsSection, L"seq_num");
  return n < 0 ? 0 : n;
}

Status ZProcStartupPerfReporter::WriteSeqNum(int32_t n) {
  const std::wstring path = SeqNumFilePath();
  // Not through a Cfg that leads elsewhere, nor into a file that a link at
  // the counter's name leads to: the file is checked, held and written
  // through the one handle, so that no name is opened twice and nobody can
  // put a link in its place or write the file meanwhile. A missing Cfg
  // fails the write. The write is not consulted: a counter that cannot be
  // written keeps its old value.
  const auto writeHeld = [&path, n] {
    UniqueHandle cfg, counter;
    return !path.empty() && Succeeded(HoldPlainDirectory(DirectoryOf(path), 0, cfg)) &&
           Succeeded(HoldPlainFile(cfg.get(), DirectoryOf(path), NameInDirectoryOf(path), counter)) &&
           Succeeded(WriteIniValueThroughHold(counter.get(), kSettingsSectionText, "seq_num",
                                              std::to_string(n)));
  };
  // The profile functions of some systems (Wine) cache a file they have
  // read: once the hold has ended, this asks them to forget it (it writes
  // nothing), so that this process reads the new value.
  if (writeHeld()) ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
  return kStatusOk;
}

Status ZProcStartupPerfReporter::GetLocalReportPath(std::wstring& out) {
  std::wstring dir;
  ProductPaths::Instance().GetAppDataDir(dir, true, true);
  return FileInDirectory(out, dir, L"\\proc_startup_perf.dat");
}

Status ZProcStartupPerfReporter::GetMergeFilePath(std::wstring& out) {
  std::wstring dir;
  ProductPaths::Instance().GetAppDataDir(dir, true, true);
  return FileInDirectory(out, dir, L"\\proc_merge.xml");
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
  return FileInDirectory(out, dir, (L"\\proc_startup_perf_" + id + suffix).c_str());
}

Status ZProcStartupPerfReporter::LaunchUploader(const std::wstring& reportPath) {
  std::wstring installDir;
  ProductPaths::Instance().GetInstallDir(installDir, true);
  // Without an install directory of its own "\vuvoruze.exe" would name a
  // drive root's file, or one below the current directory.
  if (IsAbsoluteInstallDir(std::wstring_view(installDir)))
    LaunchUploaderAt(installDir, reportPath, clock_.uploaderWaitMs);
  return kUploaderLaunchStatus;
}

}  // namespace psp
