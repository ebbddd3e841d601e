#include "shell/tray_menu.h"

#include "shell/capture_pause.h"
#include "shell/window_toggle.h"

namespace quillane {

void handle_tray_menu_item(AppHandle& app, std::atomic<bool>& capture_paused, MenuItem& pause_item,
                           std::string_view item_id) {
  if (item_id == kTrayOpenId) {
    toggle_main_window(app);
  } else if (item_id == kTrayPauseId) {
    // A read and a store, not one atomic flip: "set_capture_paused" also runs
    // on the UI thread, so the two cannot interleave.
    bool paused = !capture_paused.load();
    capture_paused.store(paused);
    pause_item.set_text(paused ? kResumeLabel : kPauseLabel);
    app.emit("capture-paused-changed", paused);
  } else if (item_id == kTrayDashboardId) {
    app.emit("open-dashboard-requested", nullptr);
  } else if (item_id == kTrayQuitId) {
    app.exit(0);
  }
}

void handle_tray_click(AppHandle& app, const TrayEvent& event) {
  if (event.kind == TrayEventKind::Click && event.button == MouseButton::Left &&
      event.button_state == MouseButtonState::Up)
    toggle_main_window(app);
}

}  // namespace quillane
