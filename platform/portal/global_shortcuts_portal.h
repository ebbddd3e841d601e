#pragma once

// A global shortcut bound through the desktop portal's GlobalShortcuts
// interface (org.freedesktop.portal.GlobalShortcuts on the session bus), the
// way a Wayland desktop lets an application have a key that works whichever
// window has the focus: create a session, bind the shortcut (the desktop may
// ask the user, who may change the trigger or decline), then listen for
// Activated. Each call waits for its answer on the Request object's Response
// signal.
//
// Everything is asynchronous on the GLib main context of the thread that
// calls `bind_portal_shortcut` (the UI thread); the callbacks run there too.
// A portal without the interface, an error, a refusal or a user who declines
// ends the attempt quietly: nothing is shown and nothing is logged.
//
// Thread safety: UI thread only.

#include <functional>
#include <memory>
#include <string>

namespace quillane {

struct PortalShortcutSpec {
  std::string id;                 // e.g. "toggle-picker"
  std::string description;        // shown by the desktop when it asks the user
  std::string preferred_trigger;  // in the shortcuts specification's form, e.g. "CTRL+SHIFT+v"
};

enum class PortalShortcutOutcome {
  Bound,        // the desktop bound the shortcut
  Unavailable,  // no session bus, no portal, or no GlobalShortcuts interface
  Refused,      // an error answer, or the desktop or the user said no
};

struct PortalShortcutCallbacks {
  // Once, when the attempt has its answer.
  std::function<void(PortalShortcutOutcome)> on_outcome;
  // For every Activated signal of our session that names the shortcut.
  // Deactivated (the key let go) is not reported.
  std::function<void()> on_activated;
};

// The session and its subscriptions; the shortcut stays bound while this
// lives (the desktop ends the session when the program's bus connection
// closes).
class PortalShortcutBinding {
 public:
  virtual ~PortalShortcutBinding() = default;
};

// Starts binding and returns at once. The bus address is the session bus of
// the environment.
std::unique_ptr<PortalShortcutBinding> bind_portal_shortcut(PortalShortcutSpec spec,
                                                            PortalShortcutCallbacks callbacks);

}  // namespace quillane
