#include "shell/tray_setup.h"

#include <mutex>
#include <vector>

#include "config/app_identity.h"
#include "config/embedded_assets.h"
#include "shell/background_shortcuts.h"
#include "shell/capture_pause.h"
#include "shell/shortcut_handler.h"
#include "shell/tray_menu.h"

namespace quillane {
namespace {

// The tray and the shortcut live until the process ends. They are never torn
// down: at exit a shortcut thread may be waiting for the UI thread, and
// joining it there would hang.
void keep_for_process_lifetime(std::shared_ptr<void> resource) {
  static std::mutex* mutex = new std::mutex;
  static auto* kept = new std::vector<std::shared_ptr<void>>;
  std::lock_guard<std::mutex> guard(*mutex);
  kept->push_back(std::move(resource));
}

}  // namespace

TrayIconImage default_tray_icon() {
  TrayIconImage image;
  image.width = kDefaultIconSize;
  image.height = kDefaultIconSize;
  image.rgba.assign(kDefaultIconRgba, kDefaultIconRgba + sizeof(kDefaultIconRgba));
  return image;
}

TraySetupOutcome build_tray_and_shortcut(const SetupContext& context, TrayFactory& tray,
                                         GlobalShortcuts& shortcuts, std::optional<TrayIconImage> icon) {
  TraySetupOutcome outcome;
  std::string error;

  // 1. The entries and the menu; any failure here aborts the start.
  MenuItemPtr open = tray.create_item(kTrayOpenId, kTrayOpenLabel, &error);
  if (!open) return {error};
  MenuItemPtr pause = tray.create_item(kTrayPauseId, kPauseLabel, &error);
  if (!pause) return {error};
  MenuItemPtr dashboard = tray.create_item(kTrayDashboardId, kTrayDashboardLabel, &error);
  if (!dashboard) return {error};
  MenuItemPtr separator = tray.create_separator(&error);
  if (!separator) return {error};
  MenuItemPtr quit = tray.create_item(kTrayQuitId, kTrayQuitLabel, &error);
  if (!quit) return {error};
  TrayMenuPtr menu = tray.create_menu({open, pause, dashboard, separator, quit}, &error);
  if (!menu) return {error};

  // 2. Lets "set_capture_paused" relabel the entry; a broken lock skips it.
  context.state->pause_menu_item.store(pause);

  // 3. The icon. Without a tray the program runs on without one.
  TrayIconSpec spec;
  spec.id = kTrayIconId;
  spec.title = std::string(identity::kProductName);
  spec.tooltip = kTrayTooltip;
  spec.icon = std::move(icon);
  spec.menu = menu;
  spec.menu_on_left_click = false;
  AppHandlePtr app = context.app;
  SharedFlag capture_paused = context.cells.capture_paused;
  spec.on_menu_item = [app, capture_paused, pause](std::string_view item_id) {
    handle_tray_menu_item(*app, *capture_paused, *pause, item_id);
  };
  spec.on_click = [app](TrayIcon&, const TrayEvent& event) { handle_tray_click(*app, event); };
  outcome.tray_icon = tray.create_tray_icon(std::move(spec), &error);

  // 4. Ctrl+Shift+V. A refused grab leaves the tray as the way in.
  SharedFlag portal_bound = context.portal_shortcut_bound;
  outcome.shortcut_registered = shortcuts.register_shortcut(
      picker_shortcut(),
      [app, portal_bound](const Shortcut&, const ShortcutEvent& event) {
        // The portal's binding, where the desktop made one, takes the key.
        if (!portal_bound->load()) handle_shortcut(*app, event);
      },
      &error);
  return outcome;
}

std::optional<std::string> install_tray_and_shortcut(const SetupContext& context) {
  TrayFactoryPtr tray = context.tray_factory ? context.tray_factory : make_status_notifier_tray_factory();
  GlobalShortcutsPtr grabs = context.global_shortcuts ? context.global_shortcuts : make_x11_global_shortcuts();
  // The key grab may wait for the display (up to its own time limit); the
  // UI thread does not wait with it.
  auto shortcuts = std::make_shared<BackgroundShortcuts>(grabs);
  TraySetupOutcome outcome = build_tray_and_shortcut(context, *tray, *shortcuts, default_tray_icon());
  if (outcome.error) return outcome.error;
  if (outcome.tray_icon) keep_for_process_lifetime(outcome.tray_icon);
  keep_for_process_lifetime(tray);
  keep_for_process_lifetime(grabs);
  return std::nullopt;
}

}  // namespace quillane
