#pragma once

// Standard base64 (RFC 4648 section 4, with "=" padding).
//
// Thread safety: any thread.

#include <optional>
#include <string>
#include <string_view>

namespace quillane {

std::string base64_encode(std::string_view bytes);

// Strict decoding: only the standard alphabet, a length that is a multiple of
// four, at most two "=" and only at the end, and zero padding bits. No white
// space is skipped. Nothing when the text is not such a base64 text.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace quillane
