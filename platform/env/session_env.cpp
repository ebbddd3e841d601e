#include "platform/env/session_env.h"

#include <glib.h>

#include <cstdlib>

namespace quillane {
namespace {

bool equals_ascii_ignoring_case(const std::string& text, const char* word) {
  std::size_t i = 0;
  for (; word[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    if (g_ascii_tolower(text[i]) != word[i]) return false;
  }
  return i == text.size();
}

}  // namespace

std::optional<std::string> read_process_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  if (!g_utf8_validate(value, -1, nullptr)) return std::nullopt;
  return std::string(value);
}

bool is_wayland_session(const EnvReader& env) {
  if (auto type = env("XDG_SESSION_TYPE"); type && equals_ascii_ignoring_case(*type, "wayland")) return true;
  return env("WAYLAND_DISPLAY").has_value();
}

}  // namespace quillane
