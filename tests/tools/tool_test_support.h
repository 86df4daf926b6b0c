#pragma once
// Shared by the tool's tests: the committed fixtures, scratch files, and the
// real psp-report run as a separate process.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "report/report_reader.h"

namespace psp::test {

std::string FixturePath(const std::string& name);
report::Report LoadFixture(const std::string& name);

// A fresh folder, removed with what it holds.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadText(const std::string& path);

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs psp-report with the arguments (each passed as one word); its standard
// output goes to stdoutPath when one is given (e.g. "/dev/full").
ToolRun RunTool(const std::vector<std::string>& args, const std::string& stdoutPath = "");

std::vector<std::string> Lines(const std::string& text);

// Whether xmllint accepts the file as well-formed XML.
bool IsWellFormedXml(const std::string& path);

}  // namespace psp::test
