#include "shell/portal_shortcut.h"

#include <memory>

#include "platform/env/session_env.h"
#include "shell/window_toggle.h"

namespace quillane {

PortalShortcutSpec portal_picker_shortcut() {
  return PortalShortcutSpec{std::string(kPortalShortcutId), std::string(kPortalShortcutDescription),
                            std::string(kPortalShortcutTrigger)};
}

void install_portal_shortcut(const SetupContext& context) {
  if (!is_wayland_session()) return;
  AppHandlePtr app = context.app;
  SharedFlag bound = context.portal_shortcut_bound;
  PortalShortcutCallbacks callbacks;
  callbacks.on_outcome = [bound](PortalShortcutOutcome outcome) {
    if (outcome == PortalShortcutOutcome::Bound) bound->store(true);
  };
  // Activated is one press: toggle, as the X11 shortcut does on a press.
  callbacks.on_activated = [app] { toggle_main_window(*app); };
  // Kept until the process ends: the desktop ends the session with our bus
  // connection.
  static std::unique_ptr<PortalShortcutBinding>* kept = nullptr;
  if (kept) return;
  kept = new std::unique_ptr<PortalShortcutBinding>(bind_portal_shortcut(portal_picker_shortcut(), std::move(callbacks)));
}

}  // namespace quillane
