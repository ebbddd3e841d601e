#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/page_theme.h"

namespace quillane {

// One family of a style sheet's font list: as written, and its name.
struct FontListEntry {
  std::string written;  // `"SF Pro Text"`, `Inter`, `sans-serif`
  std::string name;     // `SF Pro Text`, `Inter`, `sans-serif`
};

// Splits a font-family value at its commas (not those inside quotes).
std::vector<FontListEntry> parse_font_list(std::string_view value);

using FontFilter = std::function<std::vector<std::string>(const std::vector<std::string>& names)>;

// A style sheet that gives each of the page's font lists without the
// families `found` leaves out, in rules that win over the page's own; empty
// when no list loses a family. Each family the webview does not find costs
// it a font lookup for every size and weight of text on the page, before
// the page's first frame; without them it shows the same fonts.
std::string page_font_style(std::span<const PageFontList> lists, const FontFilter& found);

}  // namespace quillane
