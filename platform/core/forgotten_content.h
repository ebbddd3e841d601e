#pragma once

// The shared cell that remembers content the user deleted from the history
// while it was the last one recorded (see capture/forgotten_content.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/locked_cell.h"

namespace quillane {

struct ForgottenContent {
  std::string hash;                 // the deleted content's hash
  std::uint64_t owner_changes = 0;  // the clipboard's owner-change count at the deletion
};

using ForgottenCell = LockedCell<std::optional<ForgottenContent>>;
using SharedForgotten = std::shared_ptr<ForgottenCell>;

}  // namespace quillane
