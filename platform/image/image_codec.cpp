#include "platform/image/image_codec.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillane {
namespace {

// Images with more pixels than this are not decoded: clipboard data comes from
// other programs, and a small file can claim a huge size. 100 megapixels is
// far beyond any screen capture.
constexpr std::uint64_t kMaxDecodedPixels = 100'000'000;

bool buffer_matches(std::uint32_t width, std::uint32_t height, std::string_view rgba) {
  return static_cast<std::uint64_t>(width) * height * 4 == rgba.size();
}

struct SizeCheck {
  bool too_large = false;
};

void size_prepared_cb(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  if (width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxDecodedPixels) {
    check->too_large = true;
    // The loader cannot be stopped here; a 1 x 1 target keeps it from
    // allocating the full size, and the result is thrown away.
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

std::optional<RgbaImage> pixbuf_to_rgba(GdkPixbuf* pixbuf) {
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return std::nullopt;
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) || (channels == 4) != alpha)
    return std::nullopt;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  auto* out = reinterpret_cast<unsigned char*>(image.rgba.data());
  for (int y = 0; y < height; ++y) {
    const guint8* row = pixels + static_cast<std::size_t>(y) * stride;
    if (channels == 4) {
      std::memcpy(out, row, static_cast<std::size_t>(width) * 4);
      out += static_cast<std::size_t>(width) * 4;
    } else {
      for (int x = 0; x < width; ++x) {
        *out++ = row[x * 3];
        *out++ = row[x * 3 + 1];
        *out++ = row[x * 3 + 2];
        *out++ = 255;
      }
    }
  }
  return image;
}

// The weights of a triangle filter for each output coordinate along one axis:
// the first source index and the normalised weights from there on.
struct AxisWeights {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // count[i] values per output i, consecutively
  std::vector<std::size_t> offset;
};

AxisWeights triangle_weights(std::uint32_t source, std::uint32_t target) {
  AxisWeights axis;
  axis.first.resize(target);
  axis.count.resize(target);
  axis.offset.resize(target);
  const double ratio = static_cast<double>(source) / target;
  const double filter_scale = std::max(ratio, 1.0);  // widened when shrinking
  const double support = filter_scale;                // the triangle reaches 1 unit
  for (std::uint32_t i = 0; i < target; ++i) {
    const double center = (i + 0.5) * ratio;
    const auto left = static_cast<std::int64_t>(std::floor(center - support));
    const auto right = static_cast<std::int64_t>(std::ceil(center + support));
    const std::int64_t lo = std::clamp<std::int64_t>(left, 0, source - 1);
    const std::int64_t hi = std::clamp<std::int64_t>(right, lo + 1, source);
    axis.offset[i] = axis.weights.size();
    double sum = 0;
    for (std::int64_t s = lo; s < hi; ++s) {
      const double distance = std::abs((s + 0.5 - center) / filter_scale);
      const double w = distance < 1.0 ? 1.0 - distance : 0.0;
      axis.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    if (sum <= 0) {
      // Cannot happen for a sane ratio; fall back to the nearest pixel.
      std::fill(axis.weights.begin() + static_cast<std::ptrdiff_t>(axis.offset[i]), axis.weights.end(), 0.0f);
      axis.weights[axis.offset[i] + static_cast<std::size_t>(std::clamp<std::int64_t>(
                                        static_cast<std::int64_t>(center), lo, hi - 1) - lo)] = 1.0f;
      sum = 1;
    }
    for (std::size_t k = axis.offset[i]; k < axis.weights.size(); ++k)
      axis.weights[k] = static_cast<float>(axis.weights[k] / sum);
    axis.first[i] = static_cast<std::uint32_t>(lo);
    axis.count[i] = static_cast<std::uint32_t>(hi - lo);
  }
  return axis;
}

unsigned char to_channel(float v) {
  // Round half up, then clamp; plain arithmetic so the loop vectorises.
  const float r = v + 0.5f;
  return static_cast<unsigned char>(r <= 0.0f ? 0.0f : r >= 255.0f ? 255.0f : r);
}

bool is_png(std::string_view bytes) { return bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8); }

// PNG goes through libpng, which refuses truncated data and bad checksums
// (the system loader returns a partly decoded image for a truncated file).
std::optional<RgbaImage> decode_png(std::string_view bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    png_image_free(&png);
    return std::nullopt;
  }
  if (png.width == 0 || png.height == 0 ||
      static_cast<std::uint64_t>(png.width) * png.height > kMaxDecodedPixels) {
    png_image_free(&png);
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  RgbaImage image;
  image.width = png.width;
  image.height = png.height;
  try {
    image.rgba.resize(static_cast<std::size_t>(png.width) * png.height * 4);
  } catch (const std::exception&) {
    png_image_free(&png);
    return std::nullopt;
  }
  const int ok = png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr);
  png_image_free(&png);
  if (!ok) return std::nullopt;
  return image;
}

}  // namespace

std::optional<RgbaImage> decode_image(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  if (is_png(bytes)) return decode_png(bytes);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  SizeCheck check;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(size_prepared_cb), &check);
  bool ok = true;
  const auto* data = reinterpret_cast<const guchar*>(bytes.data());
  std::size_t left = bytes.size();
  while (ok && left > 0 && !check.too_large) {
    const std::size_t n = std::min<std::size_t>(left, 1 << 20);
    ok = gdk_pixbuf_loader_write(loader, data, n, nullptr);
    data += n;
    left -= n;
  }
  // Closing is required even after a failure; its own error is only about
  // an incomplete image.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  std::optional<RgbaImage> image;
  if (ok && closed && !check.too_large) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) image = pixbuf_to_rgba(pixbuf);
  }
  g_object_unref(loader);
  return image;
}

RgbaImage scale_triangle(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
  return scale_triangle(image.width, image.height, image.rgba, width, height);
}

RgbaImage scale_triangle(std::uint32_t source_width, std::uint32_t source_height, std::string_view rgba,
                         std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || source_width == 0 || source_height == 0 ||
      !buffer_matches(source_width, source_height, rgba))
    return {};
  if (width == source_width && height == source_height) return RgbaImage{width, height, std::string(rgba)};
  const AxisWeights across = triangle_weights(source_width, width);
  const AxisWeights down = triangle_weights(source_height, height);
  const auto* src = reinterpret_cast<const unsigned char*>(rgba.data());

  // Each output row needs a few consecutive source rows filtered across; those
  // are computed once, in order, into a small ring of float rows, so the
  // intermediate image never exists in full.
  const std::size_t row_floats = static_cast<std::size_t>(width) * 4;
  std::uint32_t window = 1;
  for (std::uint32_t c : down.count) window = std::max(window, c);
  std::vector<float> ring(row_floats * window);
  std::int64_t next_row = 0;  // the next source row to filter across
  const auto filter_across = [&](std::uint32_t y) {
    const unsigned char* row = src + static_cast<std::size_t>(y) * source_width * 4;
    float* out = ring.data() + static_cast<std::size_t>(y % window) * row_floats;
    for (std::uint32_t x = 0; x < width; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      const float* w = across.weights.data() + across.offset[x];
      const unsigned char* p = row + static_cast<std::size_t>(across.first[x]) * 4;
      for (std::uint32_t k = 0; k < across.count[x]; ++k, p += 4) {
        r += w[k] * p[0];
        g += w[k] * p[1];
        b += w[k] * p[2];
        a += w[k] * p[3];
      }
      out[x * 4] = r;
      out[x * 4 + 1] = g;
      out[x * 4 + 2] = b;
      out[x * 4 + 3] = a;
    }
  };

  RgbaImage result;
  result.width = width;
  result.height = height;
  result.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  auto* dst = reinterpret_cast<unsigned char*>(result.rgba.data());
  std::vector<float> accumulator(row_floats);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t first = down.first[y];
    const std::uint32_t count = down.count[y];
    // Windows only move forward, so rows before `first` are never needed again.
    next_row = std::max<std::int64_t>(next_row, first);
    for (; next_row < static_cast<std::int64_t>(first) + count; ++next_row) filter_across(static_cast<std::uint32_t>(next_row));
    std::fill(accumulator.begin(), accumulator.end(), 0.0f);
    const float* w = down.weights.data() + down.offset[y];
    for (std::uint32_t k = 0; k < count; ++k) {
      const float* row = ring.data() + static_cast<std::size_t>((first + k) % window) * row_floats;
      const float weight = w[k];
      for (std::size_t i = 0; i < row_floats; ++i) accumulator[i] += weight * row[i];
    }
    unsigned char* out = dst + static_cast<std::size_t>(y) * row_floats;
    for (std::size_t i = 0; i < row_floats; ++i) out[i] = to_channel(accumulator[i]);
  }
  return result;
}

std::optional<std::string> encode_png(const RgbaImage& image) {
  return encode_png(image.width, image.height, image.rgba);
}

std::optional<std::string> encode_png(std::uint32_t width, std::uint32_t height, std::string_view rgba) {
  if (width == 0 || height == 0 || !buffer_matches(width, height, rgba)) return std::nullopt;
  // The writer refuses rows longer than it can address.
  if (width > 0x7fffffffu / 4 || height > 0x7fffffffu) return std::nullopt;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_RGBA;
  // The simplified writer always uses the same filter and compression
  // settings and writes no time stamp, so equal pixels give equal bytes.
  std::string out;
  try {
    out.resize(PNG_IMAGE_PNG_SIZE_MAX(png));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  png_alloc_size_t size = out.size();
  const int ok = png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr);
  png_image_free(&png);
  if (!ok || size > out.size()) return std::nullopt;
  out.resize(size);
  out.shrink_to_fit();
  return out;
}

}  // namespace quillane
