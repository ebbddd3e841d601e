/*
 * Pins down how the argument list becomes an action, options and an error text, and the exact
 * wording of the version and usage error output. A table covers the order of evaluation, the "--"
 * separator, attached values and near misses of option names; the toggle option and the printed
 * texts have tests of their own.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

using Action = CommandLineAction;

TEST(CommandLine, ArgumentsAndWhatTheyAskFor) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    bool hidden;
    // The message without the program name or the hint, which usage_error_text adds; empty when
    // parsing succeeds.
    const char* error;
  } cases[] = {
      {{}, Action::Run, false, ""},
      {{"--hidden"}, Action::Run, true, ""},
      {{"--hidden", "--hidden"}, Action::Run, true, ""},
      {{"--hidden", "--"}, Action::Run, true, ""},
      {{"--help"}, Action::ShowHelp, false, ""},
      {{"-h"}, Action::ShowHelp, false, ""},
      {{"--version"}, Action::ShowVersion, false, ""},
      // Taken in order: the first answering option or error decides.
      {{"--help", "--bogus"}, Action::ShowHelp, false, ""},
      {{"--version", "--help"}, Action::ShowVersion, false, ""},
      {{"--bogus", "--help"}, Action::Fail, false, "unknown option '--bogus'"},
      {{"--hidden", "--verbose"}, Action::Fail, false, "unknown option '--verbose'"},
      {{"-x"}, Action::Fail, false, "unknown option '-x'"},
      {{"-hv"}, Action::Fail, false, "unknown option '-hv'"},
      {{"-"}, Action::Fail, false, "unexpected argument '-'"},
      {{""}, Action::Fail, false, "unexpected argument ''"},
      {{"file.txt"}, Action::Fail, false, "unexpected argument 'file.txt'"},
      {{"--", "--help"}, Action::Fail, false, "unexpected argument '--help'"},
      {{"--help=yes"}, Action::Fail, false, "option '--help' takes no value"},
      {{"--hidden="}, Action::Fail, false, "option '--hidden' takes no value"},
      {{"--nope=1"}, Action::Fail, false, "unknown option '--nope=1'"},
      // No abbreviations and no case folding: an option is its whole name.
      {{"--hid"}, Action::Fail, false, "unknown option '--hid'"},
      {{"--HIDDEN"}, Action::Fail, false, "unknown option '--HIDDEN'"},
      {{"---hidden"}, Action::Fail, false, "unknown option '---hidden'"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets make an empty argument visible in a failure message: it shows as "[]", while no
    // arguments at all show as nothing.
    for (const auto& a : c.args) shown += "[" + a + "]";
    CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.action, c.action) << shown;
    // A failed parse must not keep options read earlier: "--hidden" followed by "--verbose"
    // reports hidden as false.
    EXPECT_EQ(line.options.hidden, c.hidden) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
}

TEST(CommandLine, ToggleIsAnOptionOfItsOwn) {
  EXPECT_TRUE(parse_command_line({"--toggle"}).options.toggle);
  EXPECT_FALSE(parse_command_line({"--hidden"}).options.toggle);
  // The two options don't cancel each other here; both flags are passed on, and the code that
  // starts the application decides what the pair means.
  CommandLine both = parse_command_line({"--hidden", "--toggle"});
  EXPECT_EQ(both.action, CommandLineAction::Run);
  EXPECT_TRUE(both.options.toggle && both.options.hidden);
  EXPECT_EQ(parse_command_line({"--toggle=1"}).error, "option '--toggle' takes no value");
}

TEST(CommandLine, HelpListsEveryOptionAndTheErrorPointsAtIt) {
  std::string help = help_text();
  EXPECT_TRUE(help.starts_with("Usage: quillane-desktop [OPTION]...\n")) << help;
  // The short and long forms of help are looked for as one string, so they must stand together in
  // the text.
  for (const char* option : {"--hidden", "--toggle", "-h, --help", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // The text is printed without adding anything, so it has to bring its own final line break.
  EXPECT_EQ(help.back(), '\n');
  EXPECT_EQ(version_text(), "quillane-desktop 1.0.1\n");
  EXPECT_EQ(usage_error_text("unknown option '--x'"),
            "quillane-desktop: unknown option '--x'\nTry 'quillane-desktop --help' for more information.\n");
}

}  // namespace
}  // namespace quillane
