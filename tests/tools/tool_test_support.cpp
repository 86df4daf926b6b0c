#include "tests/tools/tool_test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace psp::test {
namespace {

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::string FixturePath(const std::string& name) { return std::string(PSP_TOOL_FIXTURES) + "/" + name; }

report::Report LoadFixture(const std::string& name) {
  report::Report r;
  if (auto e = report::ReadReportFile(FixturePath(name), r))
    throw std::runtime_error(name + ": " + e->what);
  return r;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& stdoutPath) {
  TempDir dir;
  std::string command = ShellQuote(PSP_REPORT_PROGRAM);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " >" + ShellQuote(stdoutPath.empty() ? dir / "out" : stdoutPath) + " 2>" + ShellQuote(dir / "err") +
             " </dev/null";
  ToolRun run;
  run.exitCode = ExitCodeOf(std::system(command.c_str()));
  run.out = ReadText(dir / "out");
  run.err = ReadText(dir / "err");
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool IsWellFormedXml(const std::string& path) {
  const std::string command = "xmllint --noout " + ShellQuote(path) + " >/dev/null 2>&1";
  return ExitCodeOf(std::system(command.c_str())) == 0;
}

nlohmann::json ToolJson(const std::vector<std::string>& args) {
  const ToolRun run = RunTool(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return nlohmann::json::parse(run.out);
}

nlohmann::json PageData(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"psp-data\">";
  const size_t from = page.find(open);
  if (from == std::string::npos) return nullptr;
  const size_t begin = from + open.size();
  return nlohmann::json::parse(page.substr(begin, page.find("</script>", begin) - begin));
}

nlohmann::json RowObjects(const nlohmann::json& table) {
  nlohmann::json objects = nlohmann::json::array();
  for (const auto& row : table.at("rows")) {
    EXPECT_EQ(row.size(), table.at("keys").size());
    nlohmann::json o = nlohmann::json::object();
    for (size_t i = 0; i < table["keys"].size() && i < row.size(); ++i) o[table["keys"][i].get<std::string>()] = row[i];
    objects.push_back(std::move(o));
  }
  return objects;
}

}  // namespace psp::test
