/*
 * Checks the codec by building pixels in memory, passing them through encoding, decoding or
 * scaling, and comparing the results byte for byte. Flat colours and seeded noise supply the
 * pixels, so a failing run repeats with the same data. Foreign and malformed input is put together
 * by hand, with small helpers for byte order and for the checksum that closes a PNG chunk.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/image/image_codec.h"

namespace quillane {
namespace {

RgbaImage solid(std::uint32_t w, std::uint32_t h, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  RgbaImage image{w, h, {}};
  for (std::uint64_t i = 0; i < std::uint64_t{w} * h; ++i) image.rgba += {char(r), char(g), char(b), char(a)};
  return image;
}

// The standard fixes the mt19937 sequence for a given seed, so equal arguments give equal pixels.
// The alpha bytes are random too, which covers partly transparent pixels.
RgbaImage noise(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 random(seed);
  RgbaImage image{w, h, std::string(std::size_t{w} * h * 4, '\0')};
  for (char& c : image.rgba) c = static_cast<char>(random());
  return image;
}

void append_u32_be(std::string& out, std::uint32_t v) {
  // Highest byte first, as PNG stores integers: 200000 becomes 00 03 0d 40.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 0xff));
}

// The CRC-32 that PNG uses, one bit at a time: low bit first, starting from all ones and inverted
// at the end.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
  }
  return ~crc;
}

// A PNG signature and header chunk claiming a size, with no pixel data.
std::string png_header_claiming(std::uint32_t width, std::uint32_t height) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string chunk = "IHDR";
  append_u32_be(chunk, width);
  append_u32_be(chunk, height);
  chunk += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  // The length counts only the data, 4 + 4 + 5 bytes; the checksum also covers the chunk type,
  // which is why `chunk` begins with it.
  append_u32_be(out, 13);
  out += chunk;
  append_u32_be(out, crc32(chunk));
  return out;
}

TEST(ImageCodec, PngRoundTripKeepsEveryPixelIncludingAlpha) {
  const RgbaImage image = noise(37, 23, 1);
  const auto png = encode_png(image);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1a\n");
  const auto decoded = decode_image(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 37u);
  EXPECT_EQ(decoded->height, 23u);
  EXPECT_EQ(decoded->rgba, image.rgba);
}

TEST(ImageCodec, EncodingIsDeterministic) {
  const RgbaImage image = noise(300, 200, 7);
  const auto first = encode_png(image);
  RgbaImage copy = image;  // a different buffer with the same pixels
  const auto second = encode_png(copy);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // And again through a decode of the first encoding.
  const auto decoded = decode_image(*first);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(encode_png(*decoded), first);
}

TEST(ImageCodec, DetectsTheFormatFromTheContent) {
  // A 2 x 1 24-bit BMP, bottom-up rows padded to four bytes: red, green.
  std::string bmp = "BM";
  const auto le32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>(v >> (8 * i) & 0xff));
  };
  const auto le16 = [&](std::uint16_t v) {
    bmp.push_back(static_cast<char>(v & 0xff));
    bmp.push_back(static_cast<char>(v >> 8));
  };
  // The pixels start at 14 + 40 = 54 bytes, and one row of 2 x 3 bytes padded to 8 brings the file
  // to 62.
  le32(62); le32(0); le32(54);
  le32(40); le32(2); le32(1); le16(1); le16(24); le32(0); le32(8); le32(2835); le32(2835); le32(0); le32(0);
  // BMP stores blue, green, red, so 00 00 ff is the red pixel; the last two bytes are padding.
  bmp += std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
  const auto decoded = decode_image(bmp);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 2u);
  EXPECT_EQ(decoded->height, 1u);
  EXPECT_EQ(decoded->rgba, std::string("\xff\x00\x00\xff\x00\xff\x00\xff", 8));  // opaque RGBA
}

TEST(ImageCodec, RejectsWhatIsNotADecodableImage) {
  EXPECT_FALSE(decode_image(""));
  EXPECT_FALSE(decode_image("hello, world"));
  const auto png = encode_png(noise(64, 64, 3));
  ASSERT_TRUE(png);
  EXPECT_FALSE(decode_image(png->substr(0, png->size() / 2)));  // truncated
  // A header that claims far more pixels than any screen is refused before
  // the decoder allocates them.
  EXPECT_FALSE(decode_image(png_header_claiming(200000, 200000)));
}

TEST(ImageCodec, EncoderRefusesInconsistentImages) {
  // Zero sides match an empty buffer, so it is the encoder's check for zero that refuses this one.
  EXPECT_FALSE(encode_png(RgbaImage{}));
  RgbaImage short_buffer = solid(4, 4, 1, 2, 3, 4);
  short_buffer.rgba.pop_back();
  EXPECT_FALSE(encode_png(short_buffer));
  EXPECT_TRUE(scale_triangle(short_buffer, 2, 2).rgba.empty());
}

TEST(ImageCodec, TriangleScalingAveragesAndKeepsFlatAreasFlat) {
  const RgbaImage flat = solid(300, 200, 10, 200, 30, 128);
  const RgbaImage small = scale_triangle(flat, 77, 51);
  ASSERT_EQ(small.width, 77u);
  ASSERT_EQ(small.height, 51u);
  // Neither ratio is whole (300 / 77 is about 3.9), but each output pixel's weights are normalised
  // to a sum of 1, so rounding restores the value.
  EXPECT_EQ(small.rgba, solid(77, 51, 10, 200, 30, 128).rgba);

  // Two pixels into one: the mean.
  RgbaImage pair{2, 1, std::string("\x00\x00\x00\xff\xc8\x64\x32\xff", 8)};
  // Both source pixels get weight 0.75, normalised to 0.5: 200, 100 and 50 become 100, 50 and 25.
  EXPECT_EQ(scale_triangle(pair, 1, 1).rgba, std::string("\x64\x32\x19\xff", 4));

  // The same size gives the same pixels; scaling is deterministic.
  const RgbaImage photo = noise(120, 90, 5);
  EXPECT_EQ(scale_triangle(photo, 120, 90).rgba, photo.rgba);
  EXPECT_EQ(scale_triangle(photo, 40, 30).rgba, scale_triangle(photo, 40, 30).rgba);
  // Enlarging works too.
  EXPECT_EQ(scale_triangle(pair, 4, 3).rgba.size(), 4u * 3 * 4);
  EXPECT_TRUE(scale_triangle(photo, 0, 10).rgba.empty());
}

}  // namespace
}  // namespace quillane
