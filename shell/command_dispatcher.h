#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/command_result.h"
#include "platform/core/json.h"

namespace quillane {

enum class ArgType { Boolean, String, Number, Object };

struct ArgSpec {
  std::string name;
  ArgType type;
};

// A command receives its arguments already checked: every declared key is
// present with the declared JSON type.
struct Command {
  std::string name;
  std::vector<ArgSpec> args;
  std::function<CommandResult(const Json& args)> run;
};

// Matches command names exactly and rejects an unknown name, a non-object
// argument record, or a missing or wrongly typed argument before any command
// runs.
//
// Thread safety: built once at start; `dispatch` runs on the UI thread.
class CommandDispatcher {
 public:
  void add(Command command);
  CommandResult dispatch(std::string_view name, const Json& args) const;
  bool has(std::string_view name) const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace quillane
