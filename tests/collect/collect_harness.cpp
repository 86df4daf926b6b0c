#include "tests/collect/collect_harness.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace psp::test {
namespace {

// The probe's text: the channel's output, "--", then its status line.
bool ParseOutput(std::string output, ProbeRun& run) {
  std::erase(output, '\r');  // the console's text mode
  const size_t mark = output.rfind("\n--\nstatus ");
  if (mark == std::string::npos) return false;
  run.channelOutput = output.substr(0, mark);
  run.status = std::stoi(output.substr(mark + 11));
  return true;
}

bool ReadProbeReport(const std::wstring& path, ProbeRun& run) {
  report::Report report;
  std::string why;
  if (!ReadReport(path, report, &why)) {
    run.output += "\nreport: " + why;
    return false;
  }
  run.header = report.header;
  run.records = std::move(report.records);
  return true;
}

}  // namespace

const report::ReportRecord* ProbeRun::Find(uint32_t pid) const {
  for (const auto& r : records)
    if (r.processId == pid) return &r;
  return nullptr;
}

bool ProbeRun::FromService() const {
  for (const auto& r : records)
    if (r.serviceStartTime == 0 && r.serviceExtra == 0) return false;
  return true;
}

ProbeRun RunProbe(const TempDir& dir, const std::wstring& version, const std::wstring& args) {
  const ProgramCopy probe(L"collect_probe.exe", dir.path(), version);
  const std::wstring reportPath = probe.path().substr(0, probe.path().size() - 4) + L".dat";
  const ProcessResult result = probe.Run(Quote(reportPath) + (args.empty() ? L"" : L" " + args), 120000);
  ProbeRun run;
  run.reportPath = reportPath;
  if (!probe.ready()) run.output = "the probe could not be copied or given its version\n";
  run.elapsedMs = result.elapsedMs;
  run.output += result.output;
  run.exitCode = result.exitCode;
  run.finished = result.finished && result.exitCode == 0 && ParseOutput(result.output, run) &&
                 ReadProbeReport(reportPath, run);
  return run;
}

std::wstring IdleChildPath() { return BinDir() + L"\\collect_idle_child.exe"; }

LockedChild::LockedChild(const std::wstring& marker)
    : child_(Quote(IdleChildPath()) + L" " + marker) {
  // Locked only once its start-up is over, so that nothing of it is refused
  // to the child itself, and the service has its arguments to publish.
  if (child_.started()) child_.WaitForStartUp();
}

bool LockedChild::Lock(const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!child_.started() ||
      !::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr))
    return false;
  UniqueLocalMem descriptor(sd);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !present) return false;
  // The creator's handle carries every right, WRITE_DAC among them.
  return ::SetSecurityInfo(child_.handle(), SE_KERNEL_OBJECT,
                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                           nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

}  // namespace psp::test
