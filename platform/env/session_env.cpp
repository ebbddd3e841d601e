/*
 * Reads environment variables as checked UTF-8 and tells from two of them whether the session is
 * Wayland.
 */
#include "platform/env/session_env.h"

#include <cstdlib>

#include "platform/text/unicode_text.h"

namespace quillane {

std::optional<std::string> read_process_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  if (!is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

bool is_wayland_session(const EnvReader& env) {
  // Another type, such as "x11", does not settle it: WAYLAND_DISPLAY still decides.
  if (auto type = env("XDG_SESSION_TYPE"); type && equals_ignoring_ascii_case(*type, "wayland")) return true;
  return env("WAYLAND_DISPLAY").has_value();
}

}  // namespace quillane
