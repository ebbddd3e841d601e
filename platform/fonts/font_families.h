#pragma once

#include <string>
#include <vector>

namespace quillane {

// Whether the webview would use a font of `family` for a style sheet that
// names it: fontconfig has a scalable font of that family, or of a family
// the font configuration binds to that name as the same font (a metric
// alias such as Arial for Liberation Sans). A family that is missing makes
// the webview ask fontconfig again for every size and weight of text on the
// page before it moves on to the next family of the list.
bool webview_finds_font_family(const std::string& family);

// `families` (as a style sheet lists them, names unquoted) without the
// families the webview would not find. Generic families ("sans-serif",
// "monospace", "system-ui", ...) and the webview's own "-webkit-" names
// always stay: the webview resolves those itself. What the webview shows
// for the shorter list is what it shows for the whole one.
std::vector<std::string> font_families_found(const std::vector<std::string>& families);

}  // namespace quillane
