#pragma once
// Shared by the tool's tests: the committed fixtures, scratch files, and the
// real psp-report run as a separate process.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/report_reader.h"
#include "tests/support/temp_dir.h"

namespace psp::test {

// A committed fixture by its name below fixtures/ ("boot_a.dat",
// "real_runs/service.dat"), and the report it holds; a fixture that does not
// read clean throws, which fails the test that asked for it.
std::string FixturePath(const std::string& name);
report::Report LoadFixture(const std::string& name);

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

// psp-report's standard output as one JSON document; a run that fails, or
// writes no JSON, fails the test.
nlohmann::json ToolJson(const std::vector<std::string>& args);

// The data a page of "html" carries in its data block, as JSON.
nlohmann::json PageData(const std::string& page);

// A table of a page's data, {"keys": [...], "rows": [[...], ...]}, as one
// object per row.
nlohmann::json RowObjects(const nlohmann::json& table);

// Whether xmllint accepts the file as well-formed XML.
bool IsWellFormedXml(const std::string& path);

}  // namespace psp::test
