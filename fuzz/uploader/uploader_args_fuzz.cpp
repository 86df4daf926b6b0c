// The uploader's inputs: its switches, the file it is handed, and the command
// line the reporter builds for it from an install directory out of the
// registry. Checks that the switches parse exactly when they are well formed,
// that every report the strict reader accepts passes the uploader's check,
// and that whatever the install directory holds, the command line splits back
// into the uploader and the intended switches.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "companions/uploader/uploader_options.h"
#include "driver/uploader_launch.h"
#include "report/report_reader.h"

namespace {

using Args = std::vector<std::wstring>;

// Bytes 1, 2 and 3 stand for the three switch names, byte 0 ends an
// argument, any other byte is one character.
Args ArgsFromBytes(const uint8_t* data, size_t size) {
  static const wchar_t* const kNames[] = {L"/reportlog", L"/server_address", L"/dump_channel"};
  Args args;
  std::wstring current;
  bool open = false;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b == 0) {
      args.push_back(current);
      current.clear();
      open = false;
    } else if (b <= 3) {
      current += kNames[b - 1];
      open = true;
    } else {
      current += static_cast<wchar_t>(b);
      open = true;
    }
  }
  if (open) args.push_back(current);
  return args;
}

bool IsChannel(const std::wstring& text) {
  if (text.empty() || text.size() > 9) return false;
  for (wchar_t c : text)
    if (c < L'0' || c > L'9') return false;
  return true;
}

// What the uploader must accept: name/value pairs of known, unrepeated
// switches, a decimal channel, a report path and a server address.
std::optional<psp::uploader::UploaderOptions> Model(const Args& args) {
  if (args.size() % 2 != 0) return std::nullopt;
  psp::uploader::UploaderOptions o;
  int seen[3] = {};
  for (size_t i = 0; i < args.size(); i += 2) {
    const std::wstring& value = args[i + 1];
    if (args[i] == L"/reportlog") {
      o.reportPath = value;
      ++seen[0];
    } else if (args[i] == L"/server_address") {
      o.serverAddress = value;
      ++seen[1];
    } else if (args[i] == L"/dump_channel") {
      if (!IsChannel(value)) return std::nullopt;
      o.channel = static_cast<uint32_t>(std::wcstoul(value.c_str(), nullptr, 10));
      ++seen[2];
    } else {
      return std::nullopt;
    }
  }
  if (seen[0] > 1 || seen[1] > 1 || seen[2] > 1) return std::nullopt;
  if (o.reportPath.empty() || o.serverAddress.empty()) return std::nullopt;
  return o;
}

void CheckSwitches(const uint8_t* data, size_t size) {
  const Args args = ArgsFromBytes(data, size);
  const auto got = psp::uploader::ParseUploaderArgs(args);
  const auto want = Model(args);
  if (got.has_value() != want.has_value()) std::abort();
  if (got && (got->reportPath != want->reportPath || got->serverAddress != want->serverAddress ||
              got->channel != want->channel))
    std::abort();
}

void CheckReportGate(const uint8_t* data, size_t size) {
  psp::report::Report report;
  const bool readable = !psp::report::ParseReport({data, size}, report);
  const bool looks = psp::uploader::LooksLikeReport({data, size});
  if (readable && !looks) std::abort();
  if (looks && size < 96) std::abort();
}

// The C runtime's split of a command line into arguments: the program name
// up to the next quote or blank, then blank-separated arguments where 2n
// backslashes before a quote give n and open or close quoting, 2n+1 give n
// and a literal quote, and other backslashes stand for themselves.
Args SplitCommandLine(const std::wstring& line) {
  Args args;
  size_t i = 0;
  std::wstring program;
  if (i < line.size() && line[i] == L'"') {
    for (++i; i < line.size() && line[i] != L'"'; ++i) program += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && line[i] != L' ' && line[i] != L'\t'; ++i) program += line[i];
  }
  args.push_back(program);
  for (;;) {
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    if (i >= line.size()) return args;
    std::wstring arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
      size_t slashes = 0;
      while (i < line.size() && line[i] == L'\\') ++slashes, ++i;
      if (i < line.size() && line[i] == L'"') {
        arg.append(slashes / 2, L'\\');
        if (slashes % 2) {
          arg += L'"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, L'\\');
        if (slashes == 0) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
}

void CheckCommandLine(const uint8_t* data, size_t size) {
  // Any install directory the registry can hold: UTF-16 without a NUL.
  std::wstring installDir;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const auto c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    if (c != 0) installDir += c;
  }
  const std::wstring reportPath = installDir +
                                  L"\\Temp\\proc_startup_perf_"
                                  L"0123456789abcdef0123456789abcdef00020011_1.dat";
  const std::wstring server = psp::UploaderServerAddress();
  const auto line = psp::BuildUploaderCommandLine(installDir, reportPath, server);
  if (installDir.find(L'"') != std::wstring::npos) {
    if (line) std::abort();  // the directory could end the quoted argument
    return;
  }
  if (!line) std::abort();
  const Args argv = SplitCommandLine(*line);
  if (argv.empty() || argv[0] != psp::UploaderPath(installDir)) std::abort();
  const auto options = psp::uploader::ParseUploaderArgs(Args(argv.begin() + 1, argv.end()));
  if (!options || options->reportPath != reportPath || options->serverAddress != server ||
      options->channel != 300)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckSwitches(data, size);
  CheckReportGate(data, size);
  CheckCommandLine(data, size);
  return 0;
}
