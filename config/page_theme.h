#pragma once

#include <string_view>

namespace quillane {

// What the shell knows of the page's look before the page has loaded: the
// page's background in each theme (the style sheet's --bg) and the storage
// key of its preferences, where the theme chosen in its settings is kept.
// A test holds these to the page's own sources.
inline constexpr std::string_view kPageBackgroundLight = "#f8fafc";
inline constexpr std::string_view kPageBackgroundDark = "#09090b";
inline constexpr std::string_view kPageConfigStorageKey = "quillane_desktop_config_v1";

}  // namespace quillane
