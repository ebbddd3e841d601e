#pragma once

// The colour the window shows from its first frame until the page paints:
// the page's background in the theme the page is about to resolve, so a dark
// start never flashes a light surface, nor a light start a dark one.
//
// The page resolves its theme from its stored preferences: "light" and
// "dark" stand, anything else (or nothing readable) follows the desktop.
//
// Thread safety: pure.

#include <optional>
#include <string>
#include <string_view>

namespace quillane {

// `stored_config` is the page's stored preference record (JSON), when there
// is one.
std::string_view start_background_colour(const std::optional<std::string>& stored_config, bool desktop_prefers_dark);

// A script run before the page's own: it marks the document with the same
// theme, so even the page's first paint, before its module has run and
// applied the theme itself, is in that theme.
std::string start_theme_script(std::string_view background_colour);

}  // namespace quillane
