#pragma once

// Source tags: "app:" followed by an application's display name, or
// "desktop:linux" when no application is known. Also the recognition of the
// product's own dashboard, whose copies are not captured.
//
// Thread safety: the pure functions run on any thread. The functions taking a
// probe run on the thread that owns the probe. `last_source` is locked only to
// copy a tag in or out.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/locked_cell.h"
#include "platform/x11/active_window.h"

namespace quillane {

inline constexpr std::string_view kAppSourcePrefix = "app:";
// The tag used when no application is known.
inline constexpr std::string_view kDesktopSourceTag = "desktop:linux";

// The tag of a window class or application id, or nothing for the product's
// own windows, operating-system names and blank input.
std::optional<std::string> normalize_app_source(std::string_view window_class_or_app_id);

// The tag of the active window, or nothing when it cannot be found or has no
// tag.
std::optional<std::string> detect_active_app_source(ActiveWindowProbe& probe);

// The tag of the active window when there is one (stored in `last_source`),
// else the last stored tag, else "desktop:linux".
std::string resolve_source_tag(ActiveWindowProbe& probe, LockedCell<std::optional<std::string>>& last_source);

// True when a window of this class and title is the product's dashboard: the
// product's own window, or a browser showing the dashboard.
bool is_quillane_dashboard_window(std::string_view window_class, std::string_view title);

// True when the active window belongs to this process (its _NET_WM_PID is
// ours): the picker and the program's other windows.
bool is_active_window_own(ActiveWindowProbe& probe);

// The dashboard test on the active window; false when either its class or its
// title cannot be read, and false for this program's own windows: a copy
// found while the picker is active was made elsewhere just before (copy, then
// Ctrl+Shift+V), and what the program itself puts on the clipboard is told
// apart by its owner and its recorded hash.
bool is_active_window_quillane_dashboard(ActiveWindowProbe& probe);

}  // namespace quillane
