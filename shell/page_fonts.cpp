/*
 * Writes overriding style rules for font lists in which the filter drops some families. Each list
 * is split at its commas, the bare names go to the filter, and the entries whose names come back
 * are joined again as written, under a selector that outranks the page's. A list that loses
 * nothing gets no rule.
 */
#include "shell/page_fonts.h"

#include <algorithm>

namespace quillane {
namespace {

std::string_view trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

FontListEntry entry_of(std::string_view written) {
  FontListEntry entry{std::string(written), {}};
  // The quotes leave the name but stay in `written`, which goes back into the style sheet. The
  // size check keeps a lone quote from counting as both ends.
  if (written.size() >= 2 && (written.front() == '"' || written.front() == '\'') && written.back() == written.front()) {
    entry.name = std::string(written.substr(1, written.size() - 2));
    return entry;
  }
  // An unquoted name of several words is those words one space apart.
  bool space = false;
  for (char c : written) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = true;
      continue;
    }
    if (space && !entry.name.empty()) entry.name += ' ';
    space = false;
    entry.name += c;
  }
  return entry;
}

// The page's selector with "html" in front, which outweighs it.
std::string stronger(std::string_view selector) {
  // ":root" becomes "html:root" with no space, since "html :root" would look for the root inside
  // itself; "body" becomes "html body".
  return selector.starts_with(":") ? "html" + std::string(selector) : "html " + std::string(selector);
}

}  // namespace

std::vector<FontListEntry> parse_font_list(std::string_view value) {
  std::vector<FontListEntry> entries;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    // One step past the end acts as a comma, so the last family is stored too, even when its quote
    // never closed.
    char c = i < value.size() ? value[i] : ',';
    if (quote) {
      if (c == quote) quote = 0;
      if (i < value.size()) continue;
    } else if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c != ',') continue;
    std::string_view written = trim(value.substr(start, i - start));
    if (!written.empty()) entries.push_back(entry_of(written));
    start = i + 1;
  }
  return entries;
}

std::string page_font_style(std::span<const PageFontList> lists, const FontFilter& found) {
  std::string style;
  for (const PageFontList& list : lists) {
    std::vector<FontListEntry> entries = parse_font_list(list.families);
    std::vector<std::string> names;
    for (const FontListEntry& entry : entries) names.push_back(entry.name);
    std::vector<std::string> kept = found(names);
    std::string families;
    std::size_t next = 0;  // kept names in the list's order
    for (const FontListEntry& entry : entries) {
      // With entries A, B, C and kept A, C, B is passed over and `next` ends at 2. A reordered or
      // unknown name leaves `next` short of the kept count.
      if (next >= kept.size() || kept[next] != entry.name) continue;
      ++next;
      if (!families.empty()) families += ", ";
      families += entry.written;
    }
    // Nothing left out (or the filter's answer makes no sense): the page's own list stands.
    if (kept.size() >= entries.size() || next != kept.size() || families.empty()) continue;
    style += stronger(list.selector) + " { " + std::string(list.property) + ": " + families + "; }\n";
  }
  return style;
}

}  // namespace quillane
