/*
 * Answers the page's platform query with fixed values plus what the session's environment
 * variables tell.
 */
#include "shell/platform_info.h"

#include "platform/text/unicode_text.h"

namespace quillane {

Json platform_info(const EnvReader& env) {
  Json info = Json::object();
  info["os"] = "linux";
  info["arch"] = "x86_64";
  info["sessionType"] = env("XDG_SESSION_TYPE").value_or("unknown");
  info["sourceTag"] = "desktop:linux";
  info["hotkeyLabel"] = "Ctrl+Shift+V";
  bool gnome_wayland = false;
  if (is_wayland_session(env)) {
    // Compared in lower case and as a substring, so "ubuntu:GNOME" counts; an unset variable
    // leaves the answer false.
    if (auto desktop = env("XDG_CURRENT_DESKTOP"))
      gnome_wayland = unicode_lower(*desktop).find("gnome") != std::string::npos;
  }
  info["isGnomeWayland"] = gnome_wayland;
  return info;
}

}  // namespace quillane
