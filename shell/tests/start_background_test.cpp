/*
 * Checks the colour the window starts with, chosen from the stored settings text or else the
 * desktop's preference, and the script that gives the document the matching theme.
 */
#include "shell/start_background.h"

#include <gtest/gtest.h>

#include "config/page_theme.h"

namespace quillane {
namespace {

TEST(StartBackground, FollowsTheStoredThemeElseTheDesktop) {
  struct Case {
    std::optional<std::string> stored;
    bool desktop_dark;
    std::string_view colour;
  };
  const auto light = kPageBackgroundLight;
  const auto dark = kPageBackgroundDark;
  // Only an exact "dark" or "light" under `theme` in a JSON object overrides the desktop. Wrong
  // case, a number, a missing key, an array, a bare string, cut-off JSON and empty text all fall
  // back to it.
  const Case cases[] = {
      {std::nullopt, false, light},
      {std::nullopt, true, dark},
      {R"({"theme":"dark","hideOnCopy":true})", false, dark},
      {R"({"theme":"light"})", true, light},
      {R"({"theme":"system"})", true, dark},
      {R"({"theme":"system"})", false, light},
      // What the page reads as no preference follows the desktop too.
      {R"({"theme":""})", true, dark},
      {R"({"theme":"Dark"})", false, light},
      {R"({"theme":1})", true, dark},
      {R"({"hideOnCopy":false})", true, dark},
      {R"(["dark"])", false, light},
      {R"("dark")", false, light},
      {"{\"theme\":\"dark\"", false, light},
      {"", true, dark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)") + (c.desktop_dark ? " on a dark desktop" : " on a light desktop"));
    EXPECT_EQ(start_background_colour(c.stored, c.desktop_dark), c.colour);
  }
}

TEST(StartBackground, TheScriptMarksTheDocumentWithTheSameTheme) {
  // The theme name is derived from the colour, so the two cannot disagree.
  EXPECT_EQ(start_theme_script(kPageBackgroundDark), "document.documentElement.setAttribute(\"data-theme\", \"dark\");");
  EXPECT_EQ(start_theme_script(kPageBackgroundLight), "document.documentElement.setAttribute(\"data-theme\", \"light\");");
}

}  // namespace
}  // namespace quillane
