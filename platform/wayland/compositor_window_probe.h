#pragma once

// The focused window as the compositor names it over its own interface, for
// Wayland sessions, where no Wayland protocol tells a client which
// application has the focus: Sway's IPC socket (SWAYSOCK, the i3 IPC
// protocol) and Hyprland's request socket (HYPRLAND_INSTANCE_SIGNATURE).
// A native Wayland window answers with its app id, an XWayland window with
// its X11 class; the title is the window's title.
//
// Every question opens a connection of its own with a short time limit, so a
// compositor that does not answer costs little and holds nothing.
//
// Thread safety: a probe belongs to the thread that opened it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env/session_env.h"
#include "platform/x11/active_window.h"

namespace quillane {

// The focused window of the Sway (or i3-compatible) compositor at this IPC
// socket path.
std::unique_ptr<ActiveWindowProbe> open_sway_window_probe(std::string socket_path);

// The active window of the Hyprland instance whose request socket is at this
// path.
std::unique_ptr<ActiveWindowProbe> open_hyprland_window_probe(std::string socket_path);

// The Hyprland request socket for the environment: under XDG_RUNTIME_DIR
// when it exists there, else under /tmp (older releases). Nothing without
// HYPRLAND_INSTANCE_SIGNATURE, or when the signature is not a plain name.
std::optional<std::string> hyprland_socket_path(const EnvReader& env);

// The probe for this session: on a Wayland session the compositor's own
// interface where it offers one (Sway, then Hyprland); otherwise, and on
// every X11 session, the X11 probe of DISPLAY.
std::unique_ptr<ActiveWindowProbe> open_session_window_probe(const EnvReader& env = read_process_env);

// The window named as focused in a reply to Sway's GET_TREE (JSON text):
// its app id (or X11 class) and title. Nothing when no window has the focus.
struct FocusedWindow {
  std::optional<std::string> app_id;
  std::string title;
  std::optional<std::uint64_t> pid;  // the window's client process, when named
};
std::optional<FocusedWindow> focused_window_in_sway_tree(std::string_view tree_json);
// The window in a reply to Hyprland's "j/activewindow".
std::optional<FocusedWindow> active_window_in_hyprland_reply(std::string_view reply_json);

}  // namespace quillane
