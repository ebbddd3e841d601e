#pragma once

// The pieces of HTTP/1.1 request text that the loopback listeners read: the
// end of the header block, header fields, splitting at white space, and
// unsigned decimal numbers. Pure functions; decoding, trimming, validating and
// comparing come from platform/text.
//
// Thread safety: any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::net {

// The position of the first CR LF CR LF in `bytes`, or nothing.
std::optional<std::size_t> find_header_end(std::string_view bytes);

// The words of `text` (valid UTF-8), separated by runs of Unicode white space.
std::vector<std::string_view> split_white_space(std::string_view text);

// An unsigned decimal number with an optional leading "+": digits only, at
// least one, no overflow of 64 bits. Nothing otherwise.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text);

struct HeaderField {
  std::string_view name;   // trimmed
  std::string_view value;  // trimmed
};

// The header lines of `header_text` (valid UTF-8) that hold a colon, in order:
// lines are split at LF, one CR ending a line is dropped, and each line is
// split at its first colon. Lines without a colon (the request line among
// them) are left out. The views point into `header_text`.
std::vector<HeaderField> header_fields(std::string_view header_text);

// `a + b`, or the largest value when the sum would overflow.
inline std::size_t saturating_add(std::size_t a, std::size_t b) {
  std::size_t sum = a + b;
  return sum < a ? static_cast<std::size_t>(-1) : sum;
}

}  // namespace quillane::net
