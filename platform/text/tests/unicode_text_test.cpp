#include <gtest/gtest.h>

#include <optional>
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

// The one UTF-8 decoder: what each kind of byte sequence decodes to, whether
// it is valid, and what the lossy decoding makes of it.
TEST(UnicodeText, DecodesUtf8AndFindsEveryIllFormedSequence) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<char32_t> first;  // the code point decoded from the front
    std::size_t first_length;
    bool valid;
    std::string lossy;
  } cases[] = {
      {"ASCII", "a", U'a', 1, true, "a"},
      {"NUL", std::string("\0", 1), U'\0', 1, true, std::string("\0", 1)},
      {"two bytes", "\xC3\xA9", U'\u00E9', 2, true, "\xC3\xA9"},
      {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3, true, "\xE2\x82\xAC"},
      {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true, "\xF0\x9F\x98\x80"},
      {"the last code point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true, "\xF4\x8F\xBF\xBF"},
      {"U+FFFD itself", r, U'\uFFFD', 3, true, r},
      {"a stray continuation byte", "\x80", std::nullopt, 1, false, r},
      {"a byte never used", "\xFF", std::nullopt, 1, false, r},
      {"overlong two bytes (C0)", "\xC0\xAF", std::nullopt, 1, false, r + r},
      {"overlong two bytes (C1)", "\xC1\xBF", std::nullopt, 1, false, r + r},
      {"overlong three bytes", "\xE0\x80\xAF", std::nullopt, 1, false, r + r + r},
      {"overlong four bytes", "\xF0\x80\x80\xAF", std::nullopt, 1, false, r + r + r + r},
      {"overlong NUL", "\xC0\x80", std::nullopt, 1, false, r + r},
      {"a high surrogate", "\xED\xA0\x80", std::nullopt, 1, false, r + r + r},
      {"a low surrogate", "\xED\xBF\xBF", std::nullopt, 1, false, r + r + r},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, 1, false, r + r + r + r},
      {"a lead byte beyond F4", "\xF5\x80\x80\x80", std::nullopt, 1, false, r + r + r + r},
      {"truncated three bytes", "\xE2\x82", std::nullopt, 2, false, r},
      {"truncated four bytes", "\xF0\x9F\x98", std::nullopt, 3, false, r},
      {"truncated before a letter", "\xE2\x82x", std::nullopt, 2, false, r + "x"},
      {"valid, invalid, valid", "a\xFF" "b", U'a', 1, false, "a" + r + "b"},
  };
  for (const auto& c : cases) {
    const Utf8Character front = decode_utf8_front(c.bytes);
    EXPECT_EQ(front.code_point, c.first) << c.what;
    EXPECT_EQ(front.length, c.first_length) << c.what;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.what;
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << c.what;
    EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.bytes))) << c.what;
  }
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_EQ(utf8_lossy(""), "");
}

TEST(UnicodeText, EncodesCodePointsAndLatin1) {
  for (char32_t cp : {U'\0', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    std::string out;
    append_utf8(out, cp);
    const Utf8Character back = decode_utf8_front(out);
    EXPECT_EQ(back.code_point, cp);
    EXPECT_EQ(back.length, out.size());
  }
  // Every byte is the code point of its number; NUL stays; the result is valid.
  EXPECT_EQ(latin1_to_utf8(""), "");
  EXPECT_EQ(latin1_to_utf8(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(latin1_to_utf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(latin1_to_utf8("\x80\xA0\xFF"), "\xC2\x80\xC2\xA0\xC3\xBF");
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  const std::string decoded = latin1_to_utf8(every_byte);
  EXPECT_TRUE(is_valid_utf8(decoded));
  EXPECT_EQ(decoded.size(), 128u + 2 * 128u);
}

// The one ASCII case-insensitive compare: ASCII letters only, whatever the
// locale; every other byte must match.
TEST(UnicodeText, ComparesIgnoringAsciiCaseOnly) {
  EXPECT_TRUE(equals_ignoring_ascii_case("CoNtEnT-LeNgTh", "content-length"));
  EXPECT_FALSE(equals_ignoring_ascii_case("content-lengt", "content-length"));
  EXPECT_TRUE(equals_ignoring_ascii_case("", ""));
  EXPECT_FALSE(equals_ignoring_ascii_case("\xC3\x89", "\xC3\xA9"));  // É and é are not ASCII
  EXPECT_FALSE(equals_ignoring_ascii_case("[", "{"));                  // 0x5B vs 0x7B
  EXPECT_TRUE(starts_with_ignoring_ascii_case("HTTPS://example.org", "https://"));
  EXPECT_FALSE(starts_with_ignoring_ascii_case("http", "https://"));
  EXPECT_TRUE(ends_with_ignoring_ascii_case("Adwaita-DARK", "-dark"));
  EXPECT_FALSE(ends_with_ignoring_ascii_case("dark", "-dark"));
  EXPECT_TRUE(ends_with_ignoring_ascii_case("x", ""));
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
