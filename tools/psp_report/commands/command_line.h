#pragma once
// What the subcommands' command lines share. Each subcommand has one options
// struct and one Add...Command function in its own files (CLI11's pattern);
// main creates the app, adds them and calls RunCommandLine.
#include <CLI/CLI.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

// A transform for an option that takes one of a few names (any case) and
// stores its value: CLI11's CheckedTransformer, with an error that lists the
// names instead of the values they stand for.
template <typename T>
CLI::Validator OneOf(const std::vector<std::pair<std::string, T>>& choices) {
  std::string names;
  for (const auto& choice : choices) names += (names.empty() ? "" : ", ") + choice.first;
  CLI::Validator checked = CLI::CheckedTransformer(choices, CLI::ignore_case);
  return CLI::Validator(
      [checked, names](std::string& input) mutable -> std::string {
        const std::string given = input;
        return checked(input).empty() ? "" : "\"" + PrintableFromBytes(given) + "\" is none of " + names;
      },
      "one of " + names);
}

// "--width N": lines cut to N columns (0: never); nothing given: the terminal's.
inline constexpr size_t kMaxCount = 0xFFFFFFFF;  // bound of --width, --top and alike
CLI::Option* AddWidthOption(CLI::App& command, std::optional<size_t>& width);
size_t WidthOrTerminal(std::optional<size_t> given);

// Writes through write to the file at path, or to standard output for "" or
// "-". A file that cannot be created or written gets a line with the system's
// reason on standard error; returns kExitOk or kExitOutputFailed.
int WriteOutput(const std::string& path, const std::function<void(std::ostream&)>& write);

// Parses the command line, which runs the subcommand's callback, and returns
// the exit code: exitCode as the callback left it, kExitUsage for arguments
// that are wrong (an unknown subcommand named as such), kExitOutputFailed
// with a message when standard output could not be written. Adds the "help"
// subcommand. On Windows the arguments are taken as UTF-16 and passed on as
// UTF-8, and the console is set to show UTF-8.
int RunCommandLine(CLI::App& app, int argc, char** argv, const int& exitCode);

}  // namespace psp::tool
