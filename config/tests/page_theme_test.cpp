#include "config/page_theme.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace quillane {
namespace {

std::string read_source(const std::string& path) {
  std::ifstream in(std::string(QUILLANE_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of `--bg` in the first rule of the style sheet that starts with
// `selector`.
std::string background_of(const std::string& css, const std::string& selector) {
  auto start = css.find(selector + " {");
  if (start == std::string::npos) return "(no rule " + selector + ")";
  auto end = css.find('}', start);
  std::smatch match;
  std::string rule = css.substr(start, end - start);
  if (!std::regex_search(rule, match, std::regex(R"(--bg:\s*([^;]+);)"))) return "(no --bg)";
  return match[1];
}

TEST(PageTheme, TheShellsColoursAndKeyAreThePages) {
  std::string css = read_source("web/app/style.css");
  EXPECT_EQ(background_of(css, ":root"), kPageBackgroundLight);
  EXPECT_EQ(background_of(css, "[data-theme=\"dark\"]"), kPageBackgroundDark);
  std::string storage = read_source("web/app/storage.ts");
  EXPECT_NE(storage.find("export const configKey = \"" + std::string(kPageConfigStorageKey) + "\";"),
            std::string::npos);
}

// Every font list of the style sheet is one the shell knows, in its rule:
// the shell narrows these lists to the families found on the system.
TEST(PageTheme, TheShellKnowsEveryFontListOfTheStyleSheet) {
  std::string css = read_source("web/app/style.css");
  for (const PageFontList& list : kPageFontLists) {
    auto start = css.find(std::string(list.selector) + " {");
    ASSERT_NE(start, std::string::npos) << list.selector;
    std::string rule = css.substr(start, css.find('}', start) - start);
    EXPECT_NE(rule.find(std::string(list.property) + ": " + std::string(list.families) + ";"), std::string::npos)
        << list.selector << " " << list.property;
  }
  std::regex declaration(R"((?:font-family|--mono)\s*:\s*([^;}]+))");
  for (auto it = std::sregex_iterator(css.begin(), css.end(), declaration); it != std::sregex_iterator(); ++it) {
    std::string value = (*it)[1];
    bool known = value == "var(--mono)";
    for (const PageFontList& list : kPageFontLists) known = known || value == list.families;
    EXPECT_TRUE(known) << "a font list the shell does not know: " << value;
  }
}

}  // namespace
}  // namespace quillane
