#pragma once

// Decoding, scaling and PNG encoding of images held as 8-bit RGBA pixels.
//
// Thread safety: any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillane {

// An image of 8-bit RGBA pixels, rows top to bottom with no gaps: `rgba` holds
// exactly width * height * 4 bytes.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string rgba;
};

// Decodes an encoded image, the format detected from the content (PNG, JPEG,
// GIF, BMP and the other formats the system's image loaders know), and
// converts it to RGBA. Nothing when the bytes are not a decodable image.
std::optional<RgbaImage> decode_image(std::string_view bytes);

// Resamples `image` to `width` x `height` with a triangle (linear) filter,
// widened when shrinking so every source pixel contributes. Sides of zero, or
// an image whose buffer does not match its size, give an empty image.
RgbaImage scale_triangle(const RgbaImage& image, std::uint32_t width, std::uint32_t height);
// The same over pixels held elsewhere: `rgba` must hold exactly
// source_width * source_height * 4 bytes.
RgbaImage scale_triangle(std::uint32_t source_width, std::uint32_t source_height, std::string_view rgba,
                         std::uint32_t width, std::uint32_t height);

// Encodes `image` as an 8-bit RGBA PNG. Deterministic: the same pixels always
// give the same bytes. Nothing when the image is empty or its buffer does not
// match its size.
std::optional<std::string> encode_png(const RgbaImage& image);
// The same over pixels held elsewhere: `rgba` must hold exactly
// width * height * 4 bytes.
std::optional<std::string> encode_png(std::uint32_t width, std::uint32_t height, std::string_view rgba);

}  // namespace quillane
