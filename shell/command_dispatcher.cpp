#include "shell/command_dispatcher.h"

#include <stdexcept>

namespace quillane {
namespace {

const char* type_name(ArgType type) {
  switch (type) {
    case ArgType::Boolean: return "a boolean";
    case ArgType::String: return "a string";
    case ArgType::Number: return "a number";
    case ArgType::Object: return "an object";
  }
  return "a value";
}

bool has_type(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::Boolean: return value.is_boolean();
    case ArgType::String: return value.is_string();
    case ArgType::Number: return value.is_number();
    case ArgType::Object: return value.is_object();
  }
  return false;
}

}  // namespace

void CommandDispatcher::add(Command command) {
  std::string name = command.name;
  if (!commands_.emplace(std::move(name), std::move(command)).second)
    throw std::logic_error("command registered twice: " + command.name);
}

bool CommandDispatcher::has(std::string_view name) const { return commands_.find(name) != commands_.end(); }

CommandResult CommandDispatcher::dispatch(std::string_view name, const Json& args) const {
  auto it = commands_.find(name);
  if (it == commands_.end()) return CommandResult::failure("command " + std::string(name) + " not found");
  const Command& command = it->second;
  if (!args.is_object())
    return CommandResult::failure("invalid args for command " + command.name + ": expected an object");
  for (const ArgSpec& spec : command.args) {
    auto found = args.find(spec.name);
    if (found == args.end())
      return CommandResult::failure("invalid args for command " + command.name + ": missing required key " +
                                    spec.name);
    if (!has_type(*found, spec.type))
      return CommandResult::failure("invalid args for command " + command.name + ": key " + spec.name +
                                    " must be " + type_name(spec.type));
  }
  try {
    return command.run(args);
  } catch (const std::exception& e) {
    // No exception may cross into the webview's C callbacks.
    return CommandResult::failure(std::string("command ") + command.name + " failed: " + e.what());
  } catch (...) {
    return CommandResult::failure("command " + command.name + " failed");
  }
}

}  // namespace quillane
