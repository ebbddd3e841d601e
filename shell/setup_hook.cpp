#include "shell/setup_hook.h"

#include "capture/clipboard_watcher.h"
#include "capture/data_control_watcher.h"
#include "shell/portal_shortcut.h"
#include "shell/tray_setup.h"
#include "gnome_bridge/gnome_bridge_listener.h"

namespace quillane {

std::optional<std::string> run_setup_hook(const SetupContext& context) {
  (void)context;
  // 1-3. The tray menu (its items, stored "pause" handle) and the tray icon.
  // 4. The global shortcut Ctrl+Shift+V.
  if (auto error = install_tray_and_shortcut(context)) return error;
  // On Wayland, the same key through the desktop portal where it offers one.
  install_portal_shortcut(context);
  // 5. The clipboard watcher.
  spawn_clipboard_watcher(context.app, context.cells.capture_paused, context.cells.last_hash,
                          context.cells.last_source, context.cells.forgotten, {},
                          context.cells.background_watch_running);
  // On Wayland compositors with a data-control protocol, the clipboard is
  // also watched in the background (elsewhere this ends at once).
  spawn_data_control_watcher(context.app, context.cells.capture_paused, context.cells.last_hash,
                             context.cells.last_source, context.cells.forgotten,
                             context.cells.background_watch_running);
  // 6. The GNOME bridge listener.
  spawn_gnome_bridge_listener(context.app, context.cells.capture_paused, context.cells.last_hash,
                              context.cells.last_source);
  return std::nullopt;
}

}  // namespace quillane
