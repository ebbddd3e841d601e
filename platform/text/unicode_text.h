#pragma once

// Small Unicode helpers over UTF-8 text.
//
// Thread safety: any thread.

#include <string>
#include <string_view>

namespace quillane {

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

// True when `a` and `b` are equal once ASCII letters are lower-cased.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// `text` with its first character replaced by its Unicode upper-case mapping
// (which may be several characters), independent of the locale.
std::string upper_first_character(std::string_view text);

}  // namespace quillane
