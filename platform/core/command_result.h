#pragma once

#include <string>
#include <utility>

#include "platform/core/json.h"

namespace quillane {

// The answer of a command: one JSON value, or one plain error text that the
// page receives as the message of its rejected promise.
struct CommandResult {
  bool ok = true;
  Json value;
  std::string error;

  static CommandResult success(Json v = nullptr) { return {true, std::move(v), {}}; }
  static CommandResult failure(std::string message) { return {false, nullptr, std::move(message)}; }
};

}  // namespace quillane
