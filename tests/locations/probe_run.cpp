#include "tests/locations/probe_run.h"

#include <sstream>

namespace psp::test {

std::wstring OemStandIn(const std::wstring& variant) {
  return BinDir() + L"\\oem\\" + variant + L"\\munpublic.dll";
}

ProbeFolder::ProbeFolder(const std::wstring& version)
    : probe_(L"locations_probe.exe", dir_.path(), version) {}

void ProbeFolder::AddOemLibrary(const std::wstring& variant, const std::string& ini) {
  ::CopyFileW(OemStandIn(variant).c_str(), (dir_ / L"munpublic.dll").c_str(), FALSE);
  WriteWholeFile(dir_ / L"munpublic.ini", ini.data(), ini.size());
}

std::vector<std::string> ProbeFolder::OemCalls() const {
  std::vector<uint8_t> bytes;
  std::vector<std::string> lines;
  if (!ReadWholeFile(dir_ / L"munpublic.log", bytes)) return lines;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ProcessResult ProbeFolder::Run(const std::wstring& args,
                               std::map<std::string, std::string>& values,
                               DWORD timeoutMs) const {
  ProcessResult result = probe_.Run(args, timeoutMs, dir_.path());
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return result;
}

}  // namespace psp::test
