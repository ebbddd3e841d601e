#include <gtest/gtest.h>

#include <string>

#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

TEST(UnicodeText, TrimsEveryWhiteSpaceCharacterAndNothingElse) {
  // Each White_Space code point, written as UTF-8.
  const char* white[] = {"\t", "\n", "\v", "\f", "\r", " ",
                         "\xC2\x85",      // NEL
                         "\xC2\xA0",      // no-break space
                         "\xE1\x9A\x80",  // ogham space mark
                         "\xE2\x80\x80", "\xE2\x80\x8A",
                         "\xE2\x80\xA8",  // line separator
                         "\xE2\x80\xA9",  // paragraph separator
                         "\xE2\x80\xAF", "\xE2\x81\x9F",
                         "\xE3\x80\x80"};  // ideographic space
  for (const char* w : white) {
    const std::string text = std::string(w) + "a " + w + "b" + w + w;
    EXPECT_EQ(trim_unicode_white_space(text), std::string("a ") + w + "b") << "U+" << w;
  }
  // Not White_Space: zero-width space, BOM, Mongolian vowel separator.
  const char* kept[] = {"\xE2\x80\x8B", "\xEF\xBB\xBF", "\xE1\xA0\x8E"};
  for (const char* k : kept) EXPECT_EQ(trim_unicode_white_space(std::string(k) + "a"), std::string(k) + "a");
  EXPECT_EQ(trim_unicode_white_space(" \xC2\xA0\n"), "");
  EXPECT_EQ(trim_unicode_white_space(""), "");
  // A stray continuation byte or a truncated sequence is content, not space.
  EXPECT_EQ(trim_unicode_white_space(" \x80 "), "\x80");
  EXPECT_EQ(trim_unicode_white_space(" a\xE2\x80"), "a\xE2\x80");
}

TEST(UnicodeText, ReplacesEachMaximalInvalidSequence) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x80", "\xEF\xBF\xBD"},                        // truncated: one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong: two
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: three
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out);
}

TEST(UnicodeText, CaseMappings) {
  EXPECT_EQ(unicode_lower("Gnome-Terminal"), "gnome-terminal");
  EXPECT_EQ(unicode_lower("\xC3\x89" "COLE"), "\xC3\xA9" "cole");               // ÉCOLE
  EXPECT_EQ(unicode_lower("\xE2\x84\xAA" "itty"), "kitty");                     // KELVIN SIGN
  EXPECT_EQ(unicode_lower("\xC4\xB0"), "i\xCC\x87");                            // İ
  EXPECT_EQ(upper_first_character("dolphin"), "Dolphin");
  EXPECT_EQ(upper_first_character("\xC3\x9F" "x"), "SSx");                      // ß
  EXPECT_EQ(upper_first_character("\xC3\xA9t\xC3\xA9"), "\xC3\x89t\xC3\xA9");    // été
  EXPECT_EQ(upper_first_character("10"), "10");
  EXPECT_EQ(upper_first_character(""), "");
}

}  // namespace
}  // namespace quillane
