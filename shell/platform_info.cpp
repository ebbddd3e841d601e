#include "shell/platform_info.h"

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

// Full Unicode lower-casing of a valid UTF-8 text.
std::string unicode_lower(const std::string& text) {
  gchar* lowered = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = lowered ? lowered : "";
  g_free(lowered);
  return out;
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

Json platform_info(const EnvReader& env) {
  Json info = Json::object();
  info["os"] = "linux";
  info["arch"] = "x86_64";
  info["sessionType"] = env("XDG_SESSION_TYPE").value_or("unknown");
  info["sourceTag"] = "desktop:linux";
  info["hotkeyLabel"] = "Ctrl+Shift+V";
  bool gnome_wayland = false;
  if (is_wayland_session(env)) {
    if (auto desktop = env("XDG_CURRENT_DESKTOP"))
      gnome_wayland = unicode_lower(*desktop).find("gnome") != std::string::npos;
  }
  info["isGnomeWayland"] = gnome_wayland;
  return info;
}

}  // namespace quillane
