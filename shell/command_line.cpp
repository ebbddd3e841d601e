#include "shell/command_line.h"

#include <algorithm>
#include <functional>
#include <span>

#include "config/app_identity.h"

namespace quillane {
namespace {

struct OptionSpec {
  std::string_view long_name;  // without the leading "--"
  char short_name;             // 0 when there is none
  std::string_view help;
  std::function<void(CommandLine&)> apply;
};

// Every option, in the order --help lists them.
std::span<const OptionSpec> option_table() {
  static const OptionSpec options[] = {
      {"hidden", 0, "Start in the tray without showing the picker",
       [](CommandLine& line) { line.options.hidden = true; }},
      {"toggle", 0, "Show or hide the picker, as the shortcut does",
       [](CommandLine& line) { line.options.toggle = true; }},
      {"help", 'h', "Show this help and exit", [](CommandLine& line) { line.action = CommandLineAction::ShowHelp; }},
      {"version", 0, "Show the version and exit",
       [](CommandLine& line) { line.action = CommandLineAction::ShowVersion; }},
  };
  return options;
}

const OptionSpec* find_long(std::string_view name) {
  for (const auto& option : option_table())
    if (option.long_name == name) return &option;
  return nullptr;
}

const OptionSpec* find_short(char name) {
  for (const auto& option : option_table())
    if (option.short_name != 0 && option.short_name == name) return &option;
  return nullptr;
}

CommandLine failure(std::string error) {
  CommandLine line;
  line.action = CommandLineAction::Fail;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  bool options_ended = false;
  for (const std::string& arg : args) {
    const OptionSpec* option = nullptr;
    if (options_ended) return failure("unexpected argument '" + arg + "'");
    if (arg == "--") {
      // The program takes no operands, so "--" only ends the options.
      options_ended = true;
      continue;
    }
    if (arg.size() > 2 && arg.starts_with("--")) {
      std::string_view name = std::string_view(arg).substr(2);
      if (auto eq = name.find('='); eq != std::string_view::npos) {
        if (find_long(name.substr(0, eq)))
          return failure("option '--" + std::string(name.substr(0, eq)) + "' takes no value");
        return failure("unknown option '" + arg + "'");
      }
      option = find_long(name);
      if (!option) return failure("unknown option '" + arg + "'");
    } else if (arg.size() == 2 && arg[0] == '-' && arg[1] != '-') {
      option = find_short(arg[1]);
      if (!option) return failure("unknown option '" + arg + "'");
    } else if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') {
      // Short options are not bundled: each stands alone.
      return failure("unknown option '" + arg + "'");
    } else {
      return failure("unexpected argument '" + arg + "'");
    }
    option->apply(line);
    if (line.action != CommandLineAction::Run) return line;
  }
  return line;
}

std::string help_text() {
  std::string text;
  text += "Usage: ";
  text += identity::kPackageName;
  text += " [OPTION]...\n\n";
  text += "Clipboard history and sync for the Linux desktop. The picker comes up\n";
  text += "on Ctrl+Shift+V or from the tray; starting the program again while it\n";
  text += "runs brings its window up.\n\nOptions:\n";
  std::vector<std::string> names;
  std::size_t width = 0;
  for (const auto& option : option_table()) {
    std::string name = option.short_name ? std::string("-") + option.short_name + ", " : std::string("    ");
    name += "--";
    name += option.long_name;
    width = std::max(width, name.size());
    names.push_back(std::move(name));
  }
  std::size_t i = 0;
  for (const auto& option : option_table()) {
    const std::string& name = names[i++];
    text += "  " + name + std::string(width - name.size() + 3, ' ');
    text += option.help;
    text += '\n';
  }
  return text;
}

std::string version_text() {
  return std::string(identity::kPackageName) + " " + std::string(identity::kVersion) + "\n";
}

std::string usage_error_text(std::string_view error) {
  std::string program(identity::kPackageName);
  return program + ": " + std::string(error) + "\nTry '" + program + " --help' for more information.\n";
}

}  // namespace quillane
