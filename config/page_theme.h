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

// The style sheet's font lists: the rule, the property and the families as
// the sheet writes them.
struct PageFontList {
  std::string_view selector;
  std::string_view property;
  std::string_view families;
};
inline constexpr PageFontList kPageFontLists[] = {
    {"body", "font-family",
     R"(-apple-system, BlinkMacSystemFont, "SF Pro Text", "Plus Jakarta Sans", Inter, "Segoe UI", Roboto, sans-serif)"},
    {":root", "--mono", R"("JetBrains Mono", ui-monospace, SFMono-Regular, Menlo, monospace)"},
    {".badge.lang", "font-family", "ui-monospace, SFMono-Regular, Menlo, monospace"},
};

}  // namespace quillane
