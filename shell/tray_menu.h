#pragma once

// The tray icon's identity, its menu entries and the two tray handlers.
//
// Thread safety: UI thread (the tray calls its handlers there).

#include <atomic>
#include <string_view>

#include "platform/core/app_handle.h"
#include "platform/core/menu_item.h"
#include "platform/tray/tray.h"

namespace quillane {

inline constexpr const char* kTrayIconId = "quillane-tray";
inline constexpr const char* kTrayTooltip = "Quillane — Cross-App Clipboard Sync";

inline constexpr const char* kTrayOpenId = "open";
inline constexpr const char* kTrayPauseId = "pause";
inline constexpr const char* kTrayDashboardId = "dashboard";
inline constexpr const char* kTrayQuitId = "quit";

inline constexpr const char* kTrayOpenLabel = "Open Quillane";
inline constexpr const char* kTrayDashboardLabel = "Open Web Dashboard";
inline constexpr const char* kTrayQuitLabel = "Quit Quillane";

// A chosen menu entry, by id; unknown ids are ignored. "open" toggles the
// main window, "pause" flips the pause flag and relabels `pause_item`
// through this handle (no lock taken), "dashboard" asks the page to open the
// web dashboard, "quit" ends the process with status 0.
void handle_tray_menu_item(AppHandle& app, std::atomic<bool>& capture_paused, MenuItem& pause_item,
                           std::string_view item_id);

// A left click, once the button is released, toggles the main window; every
// other pointer event on the icon is ignored.
void handle_tray_click(AppHandle& app, const TrayEvent& event);

}  // namespace quillane
