#pragma once

// Ctrl+Shift+V on Wayland desktops through the portal's GlobalShortcuts
// interface: one shortcut, "toggle-picker", whose Activated signal toggles
// the window exactly as the X11 shortcut does. Where the portal lacks the
// interface, refuses, or the user declines, nothing changes and nothing is
// shown or logged. Once the desktop has bound it, the X11 key grab (which
// sees XWayland windows only) stands aside, so one press never toggles twice.
//
// Thread safety: UI thread, once, from the setup hook.

#include <string_view>

#include "platform/portal/global_shortcuts_portal.h"
#include "shell/setup_hook.h"

namespace quillane {

inline constexpr std::string_view kPortalShortcutId = "toggle-picker";
inline constexpr std::string_view kPortalShortcutDescription = "Show the clipboard picker";
// Ctrl+Shift+V in the shortcuts specification's form.
inline constexpr std::string_view kPortalShortcutTrigger = "CTRL+SHIFT+v";

PortalShortcutSpec portal_picker_shortcut();

// On a Wayland session, starts binding the shortcut; the binding is kept for
// the rest of the process. On other sessions it does nothing.
void install_portal_shortcut(const SetupContext& context);

}  // namespace quillane
