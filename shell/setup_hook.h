#pragma once

#include <optional>
#include <string>

#include "platform/core/app_handle.h"
#include "platform/shortcut/global_shortcut.h"
#include "platform/tray/tray.h"
#include "platform/core/desktop_state.h"

namespace quillane {

struct SetupContext {
  AppHandlePtr app;
  DesktopStatePtr state;
  SharedCells cells;
  // The tray and global-shortcut facilities; the real ones when empty.
  TrayFactoryPtr tray_factory;
  GlobalShortcutsPtr global_shortcuts;
  // Set once the desktop portal has bound the picker shortcut; the X11 key
  // grab then ignores its presses.
  SharedFlag portal_shortcut_bound = std::make_shared<std::atomic<bool>>(false);
};

// Runs once on the UI thread when the event loop has started and the main
// window exists: builds the tray menu and icon, registers Ctrl+Shift+V and
// starts the clipboard watcher and the GNOME bridge listener. An error text
// aborts the start.
std::optional<std::string> run_setup_hook(const SetupContext& context);

}  // namespace quillane
