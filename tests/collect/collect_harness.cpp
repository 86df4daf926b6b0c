#include "tests/collect/collect_harness.h"

#include <sstream>

#include "tests/support/text.h"

namespace psp::test {
namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

void Parse(std::string output, ProbeRun& run) {
  std::erase(output, '\r');  // the console's text mode
  const size_t mark = output.rfind("\n--\n");
  if (mark == std::string::npos) return;
  run.channelOutput = output.substr(0, mark);
  std::istringstream lines(output.substr(mark + 4));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("status ", 0) == 0) run.status = std::stoi(line.substr(7));
    else if (line.rfind("error ", 0) == 0) run.collectError = std::stoi(line.substr(6));
    else if (line.rfind("tick ", 0) == 0) run.tick = std::stoull(line.substr(5));
    else if (line.rfind("time ", 0) == 0) run.time = std::stoull(line.substr(5));
    else {
      const auto p = SplitTabs(line);
      if (p.size() != 14) continue;
      ProbeRecord r;
      r.pid = static_cast<uint32_t>(std::stoul(p[0]));
      r.ppid = static_cast<uint32_t>(std::stoul(p[1]));
      r.stage = static_cast<uint32_t>(std::stoul(p[2]));
      r.error = static_cast<uint32_t>(std::stoul(p[3]));
      r.startTick = std::stoi(p[4]);
      r.cpu = std::stoll(p[5]);
      r.readOps = std::stoull(p[6]);
      r.writeOps = std::stoull(p[7]);
      r.readBytes = std::stoull(p[8]);
      r.writeBytes = std::stoull(p[9]);
      r.serviceStart = std::stoull(p[10]);
      r.serviceExtra = std::stoull(p[11]);
      r.image = FromUtf8(p[12]);
      r.command = FromUtf8(p[13]);
      run.records.push_back(std::move(r));
    }
  }
  run.finished = true;
}

}  // namespace

const ProbeRecord* ProbeRun::Find(uint32_t pid) const {
  for (const auto& r : records)
    if (r.pid == pid) return &r;
  return nullptr;
}

bool ProbeRun::FromService() const {
  for (const auto& r : records)
    if (r.serviceStart == 0 && r.serviceExtra == 0) return false;
  return true;
}

ProbeRun RunProbe(const TempDir& dir, const std::wstring& version, const std::wstring& args) {
  const ProgramCopy probe(L"collect_probe.exe", dir.path(), version);
  const ProcessResult result = probe.Run(args, 120000);
  ProbeRun run;
  if (!probe.ready()) run.output = "the probe could not be copied or given its version\n";
  run.elapsedMs = result.elapsedMs;
  run.output += result.output;
  run.exitCode = result.exitCode;
  if (result.finished && result.exitCode == 0) Parse(result.output, run);
  return run;
}

StandInService::StandInService(const std::wstring& switches) {
  const std::wstring stopName = UniqueName(L"psp-snapshot-stop-");
  const std::wstring readyName = UniqueName(L"psp-snapshot-ready-");
  stop_.reset(::CreateEventW(nullptr, TRUE, FALSE, stopName.c_str()));
  ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
  child_ = std::make_unique<ChildProcess>(Quote(BinDir() + L"\\snapshot_service.exe") +
                                          L" --ready-event " + readyName + L" --stop-event " +
                                          stopName + L" " + switches);
  if (!child_->started()) return;
  const HANDLE waits[2] = {ready_.get(), child_->handle()};
  published_ = ::WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0;
}

bool StandInService::Stop() {
  if (!child_) return true;
  ::SetEvent(stop_.get());
  const bool exited = child_->Wait(30000) == 0;
  child_.reset();
  return exited;
}

StandInService::~StandInService() { Stop(); }

std::wstring IdleChildPath() { return BinDir() + L"\\collect_idle_child.exe"; }

}  // namespace psp::test
