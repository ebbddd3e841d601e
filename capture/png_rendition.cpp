/*
 * Turns raw RGBA pixels into PNG bytes, shrinking large images first, and keeps the hash and size
 * of the latest result for the whole process. `png_rendition` checks the buffer, picks the size,
 * encodes and records; `last_rendition_size` later matches a hash against that single record. A
 * mutex guards the record, and each new rendition replaces it.
 */
#include "capture/png_rendition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/crypto/sha256.h"
#include "platform/image/image_codec.h"

namespace quillane {
namespace {

struct LastRendition {
  std::mutex mutex;
  std::string hash;
  RenditionSize size;
};

LastRendition& last_rendition() {
  static LastRendition last;
  return last;
}

// Hashing happens before the lock is taken, so the lock covers just the two assignments. A failed
// encoding leaves the earlier record in place.
std::optional<std::string> remember(std::optional<std::string> png, RenditionSize size) {
  if (!png) return png;
  std::string hash = sha256_lower_hex(*png);
  LastRendition& last = last_rendition();
  std::lock_guard<std::mutex> guard(last.mutex);
  last.hash = std::move(hash);
  last.size = size;
  return png;
}

}  // namespace

RenditionSize rendition_size(std::uint32_t width, std::uint32_t height) {
  if (width <= kMaxRenditionSide && height <= kMaxRenditionSide) return {width, height};
  // The smaller ratio makes both sides fit: 4000 x 3000 gives min(0.4, 0.533) = 0.4, hence 1600 x
  // 1200.
  const double factor = std::min(static_cast<double>(kMaxRenditionSide) / width,
                                 static_cast<double>(kMaxRenditionSide) / height);
  const auto side = [&](std::uint32_t s) {
    const double scaled = std::round(s * factor);
    // Without the lower bound a thin image would lose a side: 10000 x 1 has factor 0.16, and its
    // height rounds to 0.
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
    const std::string_view pixels = rgba.substr(0, static_cast<std::size_t>(needed));
    const RenditionSize size = rendition_size(width, height);
    if (size.width == width && size.height == height) return remember(encode_png(width, height, pixels), size);
    return remember(encode_png(scale_triangle(width, height, pixels, size.width, size.height)), size);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace quillane

namespace quillane {

std::optional<RenditionSize> last_rendition_size(const std::string& png_hash) {
  LastRendition& last = last_rendition();
  std::lock_guard<std::mutex> guard(last.mutex);
  // An empty hash means nothing has been rendered yet.
  if (last.hash.empty() || last.hash != png_hash) return std::nullopt;
  return last.size;
}

}  // namespace quillane
