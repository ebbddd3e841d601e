#pragma once

// The global-shortcut facility: a key combination that reaches the program
// whichever application has the focus.
//
// Thread safety: `register_shortcut` from any thread. Handlers run on the
// facility's own event thread.

#include <functional>
#include <memory>
#include <string>

namespace quillane {

enum ShortcutModifier : unsigned {
  kModifierControl = 1u << 0,
  kModifierShift = 1u << 1,
  kModifierAlt = 1u << 2,
  kModifierSuper = 1u << 3,
};

// Exactly these modifiers with `key` (a key name such as "V"); Num Lock and
// Caps Lock do not count as modifiers.
struct Shortcut {
  unsigned modifiers = 0;
  std::string key;
};

enum class ShortcutState { Pressed, Released };

struct ShortcutEvent {
  ShortcutState state = ShortcutState::Pressed;
};

using ShortcutHandler = std::function<void(const Shortcut& shortcut, const ShortcutEvent& event)>;

class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;
  // False with `error` set when the combination cannot be taken (no display,
  // another program holds it, an unknown key).
  virtual bool register_shortcut(const Shortcut& shortcut, ShortcutHandler handler, std::string* error) = 0;
};
using GlobalShortcutsPtr = std::shared_ptr<GlobalShortcuts>;

// Grabs keys on the X11 display named by DISPLAY, through the X11 client
// library loaded at run time. Each registered shortcut gets its own thread
// and display connection, which live as long as the facility.
GlobalShortcutsPtr make_x11_global_shortcuts();

}  // namespace quillane
