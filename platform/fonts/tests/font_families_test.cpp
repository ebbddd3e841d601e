#include "platform/fonts/font_families.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

namespace quillane {
namespace {

// The family fontconfig gives for the generic "sans-serif": a font that is there.
std::string an_installed_family() {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string family;
  FcChar8* name = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) family = reinterpret_cast<char*>(name);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

TEST(FontFamilies, GenericFamiliesAlwaysStay) {
  for (const char* family : {"sans-serif", "Sans-Serif", "serif", "monospace", "cursive", "fantasy", "system-ui",
                             "emoji", "-webkit-monospace", "-webkit-standard"})
    EXPECT_TRUE(webview_finds_font_family(family)) << family;
}

TEST(FontFamilies, AnInstalledFamilyIsFoundAndAMissingOneIsNot) {
  std::string installed = an_installed_family();
  ASSERT_FALSE(installed.empty()) << "no font at all on this system";
  EXPECT_TRUE(webview_finds_font_family(installed));
  std::string shouted;
  for (char c : installed) shouted += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  EXPECT_TRUE(webview_finds_font_family(shouted)) << "family names match whatever their case";
  EXPECT_FALSE(webview_finds_font_family("Quillane No Such Family 7f3a"));
  EXPECT_FALSE(webview_finds_font_family("SFMono-Regular Nowhere"));

  // Other platforms' system font names are families like any other here.
  EXPECT_FALSE(webview_finds_font_family("-apple-system"));
  EXPECT_FALSE(webview_finds_font_family("ui-monospace"));

  std::vector<std::string> list = {"-apple-system", "Quillane No Such Family 7f3a", installed, "Nowhere Sans",
                                   "sans-serif"};
  EXPECT_EQ(font_families_found(list), (std::vector<std::string>{installed, "sans-serif"}));
  EXPECT_TRUE(font_families_found({}).empty());
}

// A family the configuration binds to an installed font counts as found when
// the binding makes it the same font, and not when it only suggests the font
// as a default to fall back on.
TEST(FontFamilies, ConfiguredAliasesCountAsTheWebviewCountsThem) {
  std::string installed = an_installed_family();
  ASSERT_FALSE(installed.empty());
  FcConfig* previous = FcConfigReference(nullptr);
  FcConfig* config = FcInitLoadConfigAndFonts();
  ASSERT_NE(config, nullptr);
  std::string rules =
      "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\"><fontconfig>"
      "<alias binding=\"same\"><family>Quillane Same Alias</family><accept><family>" + installed +
      "</family></accept></alias>"
      "<alias><family>Quillane Weak Default</family><default><family>" + installed + "</family></default></alias>"
      "<alias><family>Quillane Preferred</family><prefer><family>" + installed + "</family></prefer></alias>"
      "</fontconfig>";
  ASSERT_TRUE(FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue));
  ASSERT_TRUE(FcConfigSetCurrent(config));
  FcConfigDestroy(config);

  EXPECT_TRUE(webview_finds_font_family("Quillane Same Alias"));
  EXPECT_FALSE(webview_finds_font_family("Quillane Weak Default"));
  // A preferred family comes first once configured: the request is for it.
  EXPECT_TRUE(webview_finds_font_family("Quillane Preferred"));

  FcConfigSetCurrent(previous);
  FcConfigDestroy(previous);
}

}  // namespace
}  // namespace quillane
