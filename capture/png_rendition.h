#pragma once

// The PNG rendition of a clipboard image: fitted within 1600 x 1600 pixels
// (aspect ratio kept, sides rounded, triangle filter) and encoded as 8-bit
// RGBA PNG. The encoding is deterministic, so the same pixels always give the
// same bytes and the same hash.
//
// Thread safety: any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillane {

inline constexpr std::uint32_t kMaxRenditionSide = 1600;

struct RenditionSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const RenditionSize&) const = default;
};

// The size an image of `width` x `height` is scaled to: unchanged when both
// sides are at most 1600, else each side times min(1600 / width, 1600 /
// height), rounded to the nearest integer and at least 1.
RenditionSize rendition_size(std::uint32_t width, std::uint32_t height);

// PNG bytes of the rendition of an RGBA buffer (rows top to bottom, no gaps).
// Only the leading width * height * 4 bytes are used. Nothing when a side is
// zero, the buffer is too short, or encoding fails.
std::optional<std::string> png_rendition(std::uint32_t width, std::uint32_t height, std::string_view rgba);

// The size of the rendition this process made last, when `png_hash` is the
// content hash of its bytes; nothing otherwise. Because the encoding is
// deterministic and lossless, decoding those bytes and encoding them again
// would give the same bytes, so the change event can carry them as they are.
std::optional<RenditionSize> last_rendition_size(const std::string& png_hash);

}  // namespace quillane
