#pragma once

// Whether the program runs in a Wayland session, from the environment.
//
// Thread safety: any thread.

namespace quillane {

// XDG_SESSION_TYPE is "wayland" in any letter case, or else WAYLAND_DISPLAY
// is set (to anything, even empty). The same rule as the shell's platform
// description.
bool capture_session_is_wayland();

}  // namespace quillane
