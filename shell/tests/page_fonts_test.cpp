/*
 * Checks how a CSS font list is split into families, and how override rules are built for page
 * lists that name families the filter does not keep. The parser is tested on its own; the rule
 * builder is driven with hand-made filters in place of a font lookup, so the results do not depend
 * on the fonts of the machine. Expected styles are compared as whole strings, so rule order,
 * quoting and the newline after each rule all count.
 */
#include "shell/page_fonts.h"

#include <gtest/gtest.h>

#include <set>

namespace quillane {
namespace {

TEST(PageFonts, FontListsSplitAtCommasOutsideQuotes) {
  struct Case {
    std::string_view value;
    // `written` is the entry as the page spelled it, quotes and inner spaces included; `names`
    // drops the quotes and folds runs of spaces in an unquoted name, so `D   E` has the name `D
    // E`.
    std::vector<std::string> written, names;
  };
  const Case cases[] = {
      {R"(-apple-system, "SF Pro Text",Inter , sans-serif)",
       {"-apple-system", R"("SF Pro Text")", "Inter", "sans-serif"},
       {"-apple-system", "SF Pro Text", "Inter", "sans-serif"}},
      {R"('A, B' , "C"  , D   E)", {"'A, B'", R"("C")", "D   E"}, {"A, B", "C", "D E"}},
      {"  monospace  ", {"monospace"}, {"monospace"}},
      {" , ,", {}, {}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> written, names;
    for (const FontListEntry& entry : parse_font_list(c.value)) {
      written.push_back(entry.written);
      names.push_back(entry.name);
    }
    EXPECT_EQ(written, c.written) << c.value;
    EXPECT_EQ(names, c.names) << c.value;
  }
}

// Keeps the names of `present` and every generic family.
FontFilter only(std::set<std::string> present) {
  // The set is captured by value, so the filter stays usable after the argument is gone.
  return [present](const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (const std::string& name : names)
      if (present.count(name) || name == "sans-serif" || name == "monospace" || name.starts_with("-") ||
          name.starts_with("ui-"))
        kept.push_back(name);
    return kept;
  };
}

TEST(PageFonts, OnlyListsThatLoseAFamilyAreOverriddenAsWritten) {
  const PageFontList lists[] = {
      {"body", "font-family", R"(-apple-system, "SF Pro Text", Inter, "Segoe UI", sans-serif)"},
      {":root", "--mono", R"("JetBrains Mono", ui-monospace, Menlo, monospace)"},
      {".badge.lang", "font-family", "ui-monospace, monospace"},
  };
  // `.badge.lang` holds only generic families and loses nothing, so it gets no rule in either run.
  EXPECT_EQ(page_font_style(lists, only({})),
            "html body { font-family: -apple-system, sans-serif; }\n"
            "html:root { --mono: ui-monospace, monospace; }\n");
  EXPECT_EQ(page_font_style(lists, only({"Segoe UI", "JetBrains Mono"})),
            "html body { font-family: -apple-system, \"Segoe UI\", sans-serif; }\n"
            "html:root { --mono: \"JetBrains Mono\", ui-monospace, monospace; }\n");
  // Everything found: the page's own lists stand, and nothing is added.
  EXPECT_EQ(page_font_style(lists, only({"SF Pro Text", "Inter", "Segoe UI", "JetBrains Mono", "Menlo"})), "");
  // An answer that is not a part of the list in its order changes nothing.
  FontFilter reordered = [](const std::vector<std::string>& names) {
    // For the first list this answers sans-serif, then -apple-system: both belong to the list, but
    // in the wrong order.
    return std::vector<std::string>{names.back(), names.front()};
  };
  EXPECT_EQ(page_font_style(lists, reordered), "");
  FontFilter stranger = [](const std::vector<std::string>&) { return std::vector<std::string>{"Elsewhere"}; };
  EXPECT_EQ(page_font_style(lists, stranger), "");
  // An empty answer also leaves the page's list alone, so no declaration without a family is
  // written.
  FontFilter nothing = [](const std::vector<std::string>&) { return std::vector<std::string>{}; };
  EXPECT_EQ(page_font_style(lists, nothing), "");
}

}  // namespace
}  // namespace quillane
