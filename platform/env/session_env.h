#pragma once

// The process environment as the program reads it, and the session type
// derived from it.
//
// Thread safety: any thread.

#include <functional>
#include <optional>
#include <string>

namespace quillane {

// Reads one environment variable: nothing when it is unset or not valid
// UTF-8. Tests pass their own.
using EnvReader = std::function<std::optional<std::string>(const char* name)>;

// The process environment, read afresh on every call.
std::optional<std::string> read_process_env(const char* name);

// True for a Wayland session: XDG_SESSION_TYPE is "wayland" in any letter
// case, or else WAYLAND_DISPLAY is set (to anything, even empty).
bool is_wayland_session(const EnvReader& env = read_process_env);

}  // namespace quillane
