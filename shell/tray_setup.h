#pragma once

// The setup hook's tray and shortcut steps: the tray menu and its entries,
// the stored "pause" handle, the tray icon and the global shortcut.
//
// Thread safety: UI thread, once, from the setup hook.

#include <optional>
#include <string>

#include "platform/shortcut/global_shortcut.h"
#include "platform/tray/tray.h"
#include "shell/setup_hook.h"

namespace quillane {

struct TraySetupOutcome {
  // Set when a menu entry or the menu could not be made: the start fails.
  std::optional<std::string> error;
  // Nothing when there is no tray (no session bus): the program runs on
  // without a tray icon.
  TrayIconPtr tray_icon;
  bool shortcut_registered = false;
};

// Builds the tray and registers Ctrl+Shift+V. Tray icon and shortcut
// failures are not errors; the feature is then missing.
TraySetupOutcome build_tray_and_shortcut(const SetupContext& context, TrayFactory& tray,
                                         GlobalShortcuts& shortcuts, std::optional<TrayIconImage> icon);

// The default window icon, which the tray shows too.
TrayIconImage default_tray_icon();

// The setup hook's steps 1 to 4 with the context's facilities (the real ones
// when the context has none). The tray and the shortcut are kept for the
// rest of the process.
std::optional<std::string> install_tray_and_shortcut(const SetupContext& context);

}  // namespace quillane
