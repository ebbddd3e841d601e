/*
 * Cuts request text into pieces in single forward passes. Words and fields are views into the
 * caller's buffer, which must outlive them. Text that does not fit gives an empty optional or, for
 * a header line, no entry.
 */
#include "platform/net/http_header_text.h"

#include "platform/text/unicode_text.h"

namespace quillane::net {

std::optional<std::size_t> find_header_end(std::string_view bytes) {
  std::size_t p = bytes.find("\r\n\r\n");
  if (p == std::string_view::npos) return std::nullopt;
  // The blank line's four bytes start here, so what follows the header block begins at p + 4.
  return p;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0, word_start = std::string_view::npos;
  while (i < text.size()) {
    const Utf8Character character = decode_utf8_front(text.substr(i));
    const std::size_t len = character.length;
    // Bytes that decode to no code point count as part of a word.
    if (character.code_point && is_unicode_white_space(*character.code_point)) {
      if (word_start != std::string_view::npos) words.push_back(text.substr(word_start, i - word_start));
      word_start = std::string_view::npos;
    } else if (word_start == std::string_view::npos) {
      word_start = i;
    }
    i += len;
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  // Only one sign is dropped: "+" alone and "++5" both give nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since the product could wrap. At 1844674407370955161 a further 5
    // still fits and gives the 64-bit maximum; a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::vector<HeaderField> header_fields(std::string_view header_text) {
  std::vector<HeaderField> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = header_text.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? header_text.size() : lf;
    std::string_view line = header_text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t colon = line.find(':');
    // Later colons stay in the value: "Host: a:80" gives "Host" and "a:80".
    if (colon != std::string_view::npos)
      fields.push_back({trim_unicode_white_space(line.substr(0, colon)), trim_unicode_white_space(line.substr(colon + 1))});
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return fields;
}

}  // namespace quillane::net
