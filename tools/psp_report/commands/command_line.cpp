#include "tools/psp_report/commands/command_line.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it builds on.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "tools/psp_report/commands/output_pieces.h"
#include "tools/psp_report/model/report_inputs.h"
#include "tools/psp_report/text/colour.h"
#include "tools/psp_report/text/text_match.h"
#include "tools/psp_report/text/terminal_width.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {
namespace {

std::string SystemReason(int error) { return std::strerror(error != 0 ? error : EIO); }

// "help [COMMAND]": the app's help, or one subcommand's.
void AddHelpCommand(CLI::App& app) {
  auto* help = app.add_subcommand("help", "This help, or a command's: help COMMAND");
  auto topic = std::make_shared<std::string>();
  help->add_option("COMMAND", *topic, "Command to explain");
  help->callback([&app, topic] {
    const CLI::App* about = &app;
    if (!topic->empty()) {
      for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        if (sub->get_name() == *topic) about = sub;
      if (about == &app) throw CLI::ValidationError("help", "unknown command \"" + PrintableFromBytes(*topic) + "\"");
    }
    const std::string name = about == &app ? app.get_name() : app.get_name() + " " + about->get_name();
    std::cout << about->get_formatter()->make_help(about, name, CLI::AppFormatMode::Normal);
  });
}

// The first word that is not one of the app's own options (--threads N,
// --color=WHEN, ...) nor an option's value: the command's name, if any.
const std::string* CommandWord(const CLI::App& app, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word.empty() || word[0] != '-') return &word;
    if (word.find('=') != std::string::npos) continue;
    const CLI::Option* option = app.get_option_no_throw(word);
    if (option == nullptr) return nullptr;  // CLI11 names it
    if (option->get_items_expected_min() > 0) ++i;
  }
  return nullptr;
}

// The error for a command word that names no subcommand, or for no words at
// all: CLI11 would only say that a subcommand is required.
std::optional<std::string> UnknownCommand(const CLI::App& app, const std::vector<std::string>& args) {
  const std::string* command = CommandWord(app, args);
  std::string names;
  bool known = false;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    known = known || (command != nullptr && sub->get_name() == *command);
    names += (names.empty() ? "" : ", ") + sub->get_name();
  }
  if (args.empty()) return "a command is required: " + names;
  if (known || command == nullptr || command->empty()) return std::nullopt;
  return "unknown command \"" + PrintableFromBytes(*command) + "\"; the commands are: " + names;
}

// The arguments after the program's name, as UTF-8.
std::vector<std::string> Arguments(int argc, char** argv) {
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i)
    args.push_back(ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide[i]))));
  LocalFree(wide);
  return args;
#else
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

// The --color choice among the arguments ("--color=X" or "--color X"), read
// before CLI11 runs any command, so every command prints in it; CLI11 checks
// its value. Auto when not given.
ColorChoice ColorChoiceOf(const std::vector<std::string>& args) {
  ColorChoice choice = ColorChoice::kAuto;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string value;
    if (args[i].starts_with("--color="))
      value = args[i].substr(8);
    else if (args[i] == "--color" && i + 1 < args.size())
      value = args[i + 1];
    else
      continue;
    const std::string v = FoldCase(value);
    choice = v == "always" ? ColorChoice::kAlways : v == "never" ? ColorChoice::kNever : ColorChoice::kAuto;
  }
  return choice;
}

bool StdoutIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

}  // namespace

CLI::Option* AddWidthOption(CLI::App& command, std::optional<size_t>& width) {
  return command.add_option("--width", width, "Cut lines to N columns (0: never; default: the terminal's)")
      ->type_name("N")
      ->check(CLI::Range(size_t{0}, kMaxCount));
}

size_t WidthOrTerminal(std::optional<size_t> given) { return given ? *given : TerminalWidth(); }

int WriteOutput(const std::string& path, const std::function<void(std::ostream&)>& write) {
  if (path.empty() || path == "-") {
    write(std::cout);
    return kExitOk;  // RunCommandLine checks standard output once, at the end
  }
  errno = 0;
  PieceFile file(path);
  bool written = file.opened();
  if (written) {
    std::ostream out(file.buffer());
    write(out);
    written = out.flush() && file.Close();
  }
  if (!written) {
    const std::string reason = SystemReason(errno);
    std::cerr << PrintableFromBytes(path) << ": cannot write: " << reason << '\n';
    return kExitOutputFailed;
  }
  return kExitOk;
}

int RunCommandLine(CLI::App& app, int argc, char** argv, const int& exitCode) {
#if defined(_WIN32)
  // The same bytes as elsewhere: UTF-8, lines ending in LF.
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  const StandardStreamsInPieces pieces;
  AddHelpCommand(app);
  // Given before or after the command's name: each command passes it up.
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) sub->fallthrough();
  app.add_option("--color", "Colour for a terminal: auto (when standard output is one and NO_COLOR is not set), "
                            "always or never")
      ->type_name("WHEN")
      ->transform(OneOf<int>({{"auto", 0}, {"always", 1}, {"never", 2}}));
  std::vector<std::string> args = Arguments(argc, argv);
  SetColorOutput(ColorWanted(ColorChoiceOf(args), StdoutIsTerminal(), std::getenv("NO_COLOR")));
  if (const auto unknown = UnknownCommand(app, args)) {
    std::cerr << app.get_name() << ": " << *unknown << "\nRun with --help for more information.\n";
    return kExitUsage;
  }
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  }
  if (std::cout) {
    errno = 0;
    std::cout.flush();
  }
  if (!std::cout) {
    const int error = errno;
    std::cerr << app.get_name() << ": cannot write the output: " << SystemReason(error) << '\n';
    return kExitOutputFailed;
  }
  return exitCode;
}

}  // namespace psp::tool
