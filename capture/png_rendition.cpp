#include "capture/png_rendition.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/image/image_codec.h"

namespace quillane {

RenditionSize rendition_size(std::uint32_t width, std::uint32_t height) {
  if (width <= kMaxRenditionSide && height <= kMaxRenditionSide) return {width, height};
  const double factor = std::min(static_cast<double>(kMaxRenditionSide) / width,
                                 static_cast<double>(kMaxRenditionSide) / height);
  const auto side = [&](std::uint32_t s) {
    const double scaled = std::round(s * factor);
    return static_cast<std::uint32_t>(std::clamp(scaled, 1.0, static_cast<double>(kMaxRenditionSide)));
  };
  return {side(width), side(height)};
}

std::optional<std::string> png_rendition(std::uint32_t width, std::uint32_t height, std::string_view rgba) {
  if (width == 0 || height == 0) return std::nullopt;
  // width * height * 4 of two 32-bit sides always fits in 64 bits.
  const std::uint64_t needed = static_cast<std::uint64_t>(width) * height * 4;
  if (needed > rgba.size() || needed > std::numeric_limits<std::size_t>::max()) return std::nullopt;
  try {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.rgba.assign(rgba.substr(0, static_cast<std::size_t>(needed)));
    const RenditionSize size = rendition_size(width, height);
    if (size.width != width || size.height != height) {
      image = scale_triangle(image, size.width, size.height);
    }
    return encode_png(image);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace quillane
