/*
 * Checks is_dark_theme_choice against a table that pairs a preference flag, a theme name and an
 * environment string with the expected answer.
 */
#include "platform/gtk/desktop_theme.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

TEST(DesktopTheme, TheDarkChoicesTheWebviewFollows) {
  struct Case {
    bool prefer_dark;
    const char* theme;
    const char* env;
    bool dark;
  };
  // One dark input is enough in these rows. "Arc-Dark" counts despite its capital, while "Darkish"
  // and a bare "dark" do not.
  const Case cases[] = {
      {false, "Adwaita", "", false},
      {true, "Adwaita", "", true},
      {false, "Adwaita-dark", "", true},
      {false, "Arc-Dark", "", true},
      {false, "HighContrast", "", false},
      {false, "Darkish", "", false},
      {false, "dark", "", false},
      {false, "Adwaita", "Adwaita:dark", true},
      {false, "Adwaita", "Adwaita-dark", true},
      {false, "Adwaita", "Adwaita:light", false},
      {false, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.theme) + " / " + c.env);
    EXPECT_EQ(is_dark_theme_choice(c.prefer_dark, c.theme, c.env), c.dark);
  }
}

}  // namespace
}  // namespace quillane
