#pragma once

// The program's command line: which options it takes, what each does to the
// start, and the texts of --help and --version. Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace quillane {

// What a start asks of the program, once the command line is read.
struct StartOptions {
  // Start in the tray: the window is created but not shown until the
  // shortcut or the tray asks for it (a session's autostart uses this).
  bool hidden = false;
  // Toggle the picker of the running instance, as the shortcut does; with no
  // instance running, start with the picker shown (whatever --hidden says).
  bool toggle = false;
};

enum class CommandLineAction {
  Run,          // start the program with `options`
  ShowHelp,     // print `help_text()` on standard output, exit 0
  ShowVersion,  // print `version_text()` on standard output, exit 0
  Fail,         // print `error` and a hint on standard error, exit 2
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::Run;
  StartOptions options;
  std::string error;  // set when action is Fail
};

// Exit status of a command line the program does not understand.
inline constexpr int kUsageErrorStatus = 2;

// Reads the arguments after the program name. Options are taken in order;
// --help and --version answer as soon as they are met, and the first
// argument the program does not understand is the error.
CommandLine parse_command_line(const std::vector<std::string>& args);

// The --help text, ending in a line break.
std::string help_text();
// The --version text, ending in a line break.
std::string version_text();
// The two lines written to standard error for a failed parse.
std::string usage_error_text(std::string_view error);

}  // namespace quillane
