#pragma once

// A shortcut facility that registers with another one on a thread of its
// own, so that its caller (the setup hook, on the UI thread) never waits for
// the display to answer the key grab.
//
// Thread safety: any thread.

#include "platform/shortcut/global_shortcut.h"

namespace quillane {

class BackgroundShortcuts : public GlobalShortcuts {
 public:
  explicit BackgroundShortcuts(GlobalShortcutsPtr inner) : inner_(std::move(inner)) {}

  // Starts the registration and answers true at once: the registration is
  // under way. A refusal later is ignored, as every failed registration is.
  bool register_shortcut(const Shortcut& shortcut, ShortcutHandler handler, std::string* error) override;

 private:
  GlobalShortcutsPtr inner_;
};

}  // namespace quillane
