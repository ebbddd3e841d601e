#pragma once

// A shortcut facility for unit tests: it records registrations, can refuse
// them, and lets a test deliver presses and releases.

#include <string>
#include <vector>

#include "platform/shortcut/global_shortcut.h"

namespace quillane::testing {

class FakeGlobalShortcuts : public GlobalShortcuts {
 public:
  bool register_shortcut(const Shortcut& shortcut, ShortcutHandler handler, std::string* error) override {
    if (fail) {
      if (error) *error = "the shortcut is held by another program";
      return false;
    }
    registered.push_back({shortcut, std::move(handler)});
    return true;
  }
  // Delivers an event to every registered handler.
  void deliver(ShortcutState state) {
    for (auto& r : registered) r.handler(r.shortcut, ShortcutEvent{state});
  }

  struct Registration {
    Shortcut shortcut;
    ShortcutHandler handler;
  };
  bool fail = false;
  std::vector<Registration> registered;
};

}  // namespace quillane::testing
