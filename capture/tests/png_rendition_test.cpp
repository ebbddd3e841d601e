/*
 * Tests the PNG made from raw RGBA pixels: the size it is given, the pixels it keeps, the buffers
 * it refuses and the sameness of its bytes. Results are decoded again where size or content
 * matters. Input is seeded noise, so each run sees the same pixels.
 */
#include "capture/png_rendition.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/image/image_codec.h"

namespace quillane {
namespace {

// The generator's sequence is fixed by the C++ standard for a given seed; each call fills one byte
// with the low bits of one number.
std::string noise_rgba(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 random(seed);
  std::string rgba(std::size_t{w} * h * 4, '\0');
  for (char& c : rgba) c = static_cast<char>(random());
  return rgba;
}

TEST(RenditionSize, FitsWithin1600KeepingTheAspectRatio) {
  struct Case {
    std::uint32_t w, h, out_w, out_h;
  };
  // The longer side becomes 1600 and the other is rounded: 2000 * 1600 / 3000 = 1066.67 gives
  // 1067. For 100000 x 1 the short side would round to 0 and is held at 1. The largest 32-bit
  // sizes check that the scaling does not overflow.
  const Case cases[] = {
      {3000, 2000, 1600, 1067}, {2000, 3000, 1067, 1600}, {1601, 10, 1600, 10},  {10, 1601, 10, 1600},
      {1600, 1600, 1600, 1600}, {1600, 1, 1600, 1},       {4000, 3000, 1600, 1200}, {1601, 1601, 1600, 1600},
      {100000, 1, 1600, 1},     {1, 100000, 1, 1600},     {640, 480, 640, 480},  {1, 1, 1, 1},
      {4294967295u, 4294967295u, 1600, 1600},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rendition_size(c.w, c.h), (RenditionSize{c.out_w, c.out_h})) << c.w << "x" << c.h;
  }
}

TEST(PngRendition, ScalesLargeImagesAndKeepsSmallOnesPixelForPixel) {
  struct Case {
    std::uint32_t w, h, out_w, out_h;
  };
  const Case cases[] = {{3000, 2000, 1600, 1067}, {1601, 10, 1600, 10}, {1600, 1600, 1600, 1600}, {33, 17, 33, 17}};
  for (const Case& c : cases) {
    const std::string rgba = noise_rgba(c.w, c.h, c.w);
    const auto png = png_rendition(c.w, c.h, rgba);
    ASSERT_TRUE(png) << c.w;
    const auto decoded = decode_image(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, c.out_w);
    EXPECT_EQ(decoded->height, c.out_h);
    // Exact pixels can be compared only where no scaling took place.
    if (c.w == c.out_w && c.h == c.out_h) EXPECT_EQ(decoded->rgba, rgba);
  }
}

TEST(PngRendition, UsesOnlyTheLeadingBytesOfALongerBuffer) {
  const std::string rgba = noise_rgba(20, 10, 1);
  const auto exact = png_rendition(20, 10, rgba);
  const auto longer = png_rendition(20, 10, rgba + "surplus bytes that are not pixels");
  ASSERT_TRUE(exact && longer);
  EXPECT_EQ(*exact, *longer);
}

TEST(PngRendition, RefusesZeroSizesAndShortBuffers) {
  // 20 x 10 pixels need 800 bytes, so dropping one is enough for refusal. In the last case 65536 *
  // 16384 * 4 is exactly 2^32, which would wrap to 0 in 32 bits and make any buffer look long
  // enough.
  const std::string rgba = noise_rgba(20, 10, 2);
  EXPECT_FALSE(png_rendition(0, 10, rgba));
  EXPECT_FALSE(png_rendition(20, 0, rgba));
  EXPECT_FALSE(png_rendition(20, 10, rgba.substr(0, rgba.size() - 1)));
  EXPECT_FALSE(png_rendition(20, 10, ""));
  // A size whose byte count overflows 32 bits must not wrap into a small one.
  EXPECT_FALSE(png_rendition(65536, 16384, rgba));
}

TEST(PngRendition, TheSamePixelsAlwaysGiveTheSameBytes) {
  // 1700 is wider than 1600, so this pair also covers the scaling step; the 64 x 64 pair covers
  // encoding alone.
  const std::string large = noise_rgba(1700, 900, 3);
  EXPECT_EQ(png_rendition(1700, 900, large), png_rendition(1700, 900, std::string(large)));
  const std::string small = noise_rgba(64, 64, 4);
  EXPECT_EQ(png_rendition(64, 64, small), png_rendition(64, 64, small));
}

}  // namespace
}  // namespace quillane
