#pragma once

// Small Unicode helpers over UTF-8 text: the one UTF-8 decoder, the one
// Latin-1 decoder and the one ASCII case-insensitive compare of the native
// code.
//
// Thread safety: any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillane {

// One character decoded from the front of non-empty `bytes`. A well-formed
// UTF-8 sequence (shortest form, no surrogate, at most U+10FFFF) gives its
// code point and length; anything else gives no code point and the length of
// the maximal ill-formed subpart, the unit that becomes one U+FFFD.
struct Utf8Character {
  std::optional<char32_t> code_point;
  std::size_t length = 1;
};
Utf8Character decode_utf8_front(std::string_view bytes);

// True when every byte of `bytes` belongs to a well-formed UTF-8 sequence
// (NUL included; the empty text is valid).
bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

// Latin-1 (ISO 8859-1) bytes as UTF-8: every byte is the code point of the
// same number.
std::string latin1_to_utf8(std::string_view bytes);

// True for the code points with the Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

// `text` without Unicode White_Space characters at both ends. Bytes that are
// not valid UTF-8 are not white space.
std::string_view trim_unicode_white_space(std::string_view text);

// `bytes` as valid UTF-8: each maximal invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The Unicode lower-case mapping of valid UTF-8 text, independent of the
// locale.
std::string unicode_lower(std::string_view text);

// True when `a` and `b` are equal once ASCII letters are lower-cased; other
// bytes must be equal. Independent of the locale.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);
bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix);

// `text` with its first character replaced by its Unicode upper-case mapping
// (which may be several characters), independent of the locale.
std::string upper_first_character(std::string_view text);

}  // namespace quillane
