/*
 * Checks that the dispatcher validates a call's name and arguments before running the command, and
 * that failures come back as results with an error text. The tests share a dispatcher with three
 * small commands that count their runs, so a test can tell a rejected call from one that ran.
 */
#include "shell/command_dispatcher.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

// The commands hold `runs` by reference, so the caller's counter must outlive the returned
// dispatcher.
CommandDispatcher make_dispatcher(int& runs) {
  CommandDispatcher d;
  d.add({"set_flag", {{"paused", ArgType::Boolean}}, [&runs](const Json& args) {
           ++runs;
           return CommandResult::success(args.at("paused"));
         }});
  d.add({"echo", {{"text", ArgType::String}}, [&runs](const Json& args) {
           ++runs;
           return CommandResult::success(args.at("text"));
         }});
  d.add({"explode", {}, [&runs](const Json&) -> CommandResult {
           ++runs;
           throw std::runtime_error("boom");
         }});
  return d;
}

TEST(CommandDispatcher, RejectsBadCallsBeforeAnyCommandRuns) {
  int runs = 0;
  CommandDispatcher d = make_dispatcher(runs);
  struct Case {
    const char* name;
    Json args;
  } cases[] = {
      {"set_flag", Json::object()},                   // missing
      {"set_flag", Json{{"paused", "true"}}},         // string for boolean
      {"set_flag", Json{{"paused", 1}}},              // number for boolean
      {"set_flag", Json{{"paused", nullptr}}},        // null
      {"echo", Json{{"text", 5}}},                    // number for string
      {"echo", Json::array()},                        // not an object
      {"Echo", Json{{"text", "x"}}},                  // names match exactly
      {"echo ", Json{{"text", "x"}}},
      {"unknown", Json::object()},
  };
  for (const Case& c : cases) {
    CommandResult r = d.dispatch(c.name, c.args);
    EXPECT_FALSE(r.ok) << c.name << " " << c.args.dump();
    EXPECT_FALSE(r.error.empty());
  }
  // The counter spans all the cases: a single command started with bad arguments would make it
  // nonzero.
  EXPECT_EQ(runs, 0);
}

TEST(CommandDispatcher, RunsWithCheckedArgumentsAndExtraKeysAllowed) {
  int runs = 0;
  CommandDispatcher d = make_dispatcher(runs);
  // "other" is not declared by the command, yet the call succeeds; only declared arguments are
  // checked.
  CommandResult r = d.dispatch("set_flag", Json{{"paused", true}, {"other", 1}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, true);
  EXPECT_EQ(d.dispatch("echo", Json{{"text", "hi"}}).value, "hi");
  EXPECT_EQ(runs, 2);
}

TEST(CommandDispatcher, AnExceptionBecomesAnErrorText) {
  int runs = 0;
  CommandDispatcher d = make_dispatcher(runs);
  CommandResult r = d.dispatch("explode", Json::object());
  EXPECT_FALSE(r.ok);
  // Only the thrown text is looked for, which leaves the dispatcher free to put its own words
  // around it.
  EXPECT_NE(r.error.find("boom"), std::string::npos);
}

TEST(CommandDispatcher, UnknownNameMessage) {
  int runs = 0;
  EXPECT_EQ(make_dispatcher(runs).dispatch("nope", Json::object()).error, "command nope not found");
}

}  // namespace
}  // namespace quillane
