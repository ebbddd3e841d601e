/*
 * Picks the window's first background from the stored theme or the desktop's preference, then
 * turns that colour back into a theme name for the page's start script.
 */
#include "shell/start_background.h"

#include "config/page_theme.h"
#include "platform/core/json.h"

namespace quillane {

std::string_view start_background_colour(const std::optional<std::string>& stored_config, bool desktop_prefers_dark) {
  bool dark = desktop_prefers_dark;
  if (stored_config) {
    // With exceptions off, malformed text parses to a discarded value, which is no object, so the
    // desktop's preference stands.
    Json record = Json::parse(*stored_config, nullptr, false);
    if (record.is_object()) {
      auto theme = record.find("theme");
      if (theme != record.end() && theme->is_string()) {
        if (*theme == "dark") dark = true;
        if (*theme == "light") dark = false;
      }
    }
  }
  return dark ? kPageBackgroundDark : kPageBackgroundLight;
}

std::string start_theme_script(std::string_view background_colour) {
  std::string theme = background_colour == kPageBackgroundDark ? "dark" : "light";
  return "document.documentElement.setAttribute(\"data-theme\", \"" + theme + "\");";
}

}  // namespace quillane
