/*
 * Checks how clipboard content becomes a change event: hashing, the comparison with the last
 * recorded hash, the JSON payload, and the limits on text and image size. Most tests pair a fake
 * application, which collects events, with their own `LockedCell`, then offer content and inspect
 * both the events and the recorded hash. The two are checked separately because a hash can be
 * recorded without an event. Image tests build their input from generated pixels, and some depend
 * on the process-wide record of the last rendition that `png_rendition` keeps.
 */
#include "capture/change_detection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "capture/png_rendition.h"
#include "platform/core/testing/fake_app_handle.h"
#include "platform/crypto/base64.h"
#include "platform/image/image_codec.h"

namespace quillane {
namespace {

using testing::FakeAppHandle;

const std::string kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// A fixed seed gives the same pixels on each run, so a failure can be repeated. Each draw fills
// one byte, alpha included, which makes the result nearly incompressible. `std::size_t{w}` comes
// first so that the product is computed in `size_t`.
std::string noise_rgba(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 random(seed);
  std::string rgba(std::size_t{w} * h * 4, '\0');
  for (char& c : rgba) c = static_cast<char>(random());
  return rgba;
}

// Encodes at the given size, without the scaling of `png_rendition` and without replacing its
// record of the last rendition.
std::string png_of(std::uint32_t w, std::uint32_t h, std::string rgba) {
  return *encode_png(RgbaImage{w, h, std::move(rgba)});
}

TEST(ContentHash, IsLowerCaseHexOfSha256) {
  EXPECT_EQ(sha256_hex(""), kEmptyHash);
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Each case compares two texts by hash alone, since the hash is what decides whether a copy is
// new. The unequal pairs matter as much as the equal ones: normalising too much would make a
// changed text look like a repeat and lose it.
TEST(ContentHash, NormalisesLineEndingsAndSurroundingWhiteSpaceOnly) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"one\r\ntwo\r\n", "one\ntwo\n", true},
      {"one\r\ntwo", "one\ntwo", true},
      {"one\rtwo", "one\ntwo", false},            // a lone CR stays
      {"one\r\r\ntwo", "one\r\ntwo", false},       // CR CR LF is CR LF after one CR
      {"one\r\r\ntwo", "one\r\ntwo\n", false},
      {"one\n\rtwo", "one\ntwo", false},           // LF CR is not a pair
      {"  word\n", "word", true},
      {"word", "Word", false},                     // case kept
      {"two  spaces", "two spaces", false},        // inner white space kept
      {"a\r\n\r\nb", "a\n\nb", true},
      {"\xC2\xA0word\xC2\xA0", "word", true},      // no-break space
      {"\xE2\x80\xA8word\xE2\x80\xA9", "word", true},  // line and paragraph separators
      {"\xE3\x80\x80word\xE3\x80\x80", "word", true},  // ideographic space
      {"\xC2\x85word\xC2\x85", "word", true},      // NEL
      {"\xE2\x80\x8Bword", "word", false},         // zero-width space is not white space
      {"\r\n\tword\t\r\n", "word", true},
      {"\r", "", true},
  };
  // Line endings are folded in a single pass: CR CR LF becomes CR LF and is not folded again to
  // LF, which is why that case differs from a plain line break.
  for (const Case& c : cases) {
    EXPECT_EQ(normalized_text_hash(c.a) == normalized_text_hash(c.b), c.same) << c.a << " | " << c.b;
  }
  // The pairs above show only that hashes agree or differ; these checks pin the actual value, the
  // digest of the trimmed text.
  EXPECT_EQ(normalized_text_hash("  word\n"), sha256_hex("word"));
  EXPECT_EQ(normalized_text_hash(" \n\xC2\xA0 "), kEmptyHash);
  EXPECT_EQ(normalized_text_hash(""), kEmptyHash);
}

TEST(RecordHash, StoresOnlyWhatDiffersFromTheLastHash) {
  LockedCell<std::string> last_hash;
  EXPECT_TRUE(record_hash_if_new(last_hash, "a"));
  EXPECT_FALSE(record_hash_if_new(last_hash, "a"));
  EXPECT_TRUE(record_hash_if_new(last_hash, "b"));
  EXPECT_TRUE(record_hash_if_new(last_hash, "a"));  // only the last one is remembered
  EXPECT_EQ(last_hash.load(), std::optional<std::string>("a"));
  last_hash.mark_broken();
  EXPECT_FALSE(record_hash_if_new(last_hash, "c"));
}

// Comparing and storing must be one step under the lock. If they were separate, two threads could
// both see the old value and both announce the same copy. The rounds are repeated because such a
// race shows up only now and then.
TEST(RecordHash, OfManyThreadsOfferingTheSameHashExactlyOneWins) {
  for (int round = 0; round < 50; ++round) {
    LockedCell<std::string> last_hash;
    std::atomic<int> winners{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        if (record_hash_if_new(last_hash, "same")) ++winners;
      });
    // The threads spin until this point, so that they reach the cell close together instead of one
    // after another as they are created.
    go = true;
    for (auto& t : threads) t.join();
    ASSERT_EQ(winners, 1);
  }
}

// Comparing the whole string fixes key order, spacing and escaping together. The image fields are
// left unset and must appear as null rather than be dropped, and the accented letter stays as raw
// UTF-8 while quotes and line breaks are escaped.
TEST(PayloadJson, TextEventIsCompactWithEightKeysInOrderAndNulls) {
  ClipboardChange change;
  change.kind = "text";
  change.content = "line one\r\n\"quoted\" \xC3\xA9";
  change.content_hash = "abc";
  change.source_domain = "app:Terminal";
  change.copied_at = "1766383200123";
  EXPECT_EQ(to_compact_json(clipboard_change_payload(change)),
            "{\"kind\":\"text\",\"content\":\"line one\\r\\n\\\"quoted\\\" \xC3\xA9\",\"contentHash\":\"abc\","
            "\"imageBase64\":null,\"width\":null,\"height\":null,\"sourceDomain\":\"app:Terminal\","
            "\"copiedAt\":\"1766383200123\"}");
}

TEST(PayloadJson, ImageEventCarriesDataUrlAndDimensions) {
  ClipboardChange change;
  change.kind = "image";
  change.content = clipboard_image_label(4000, 3000);
  change.content_hash = "h";
  change.image_base64 = "data:image/png;base64,AAAA";
  change.width = 4000;
  change.height = 3000;
  change.source_domain = "desktop:linux";
  change.copied_at = "0";
  EXPECT_EQ(to_compact_json(clipboard_change_payload(change)),
            "{\"kind\":\"image\",\"content\":\"Clipboard Image (4000x3000)\",\"contentHash\":\"h\","
            "\"imageBase64\":\"data:image/png;base64,AAAA\",\"width\":4000,\"height\":3000,"
            "\"sourceDomain\":\"desktop:linux\",\"copiedAt\":\"0\"}");
}

TEST(EmitText, EmitsNewTextOnceWithTheTextAsRead) {
  FakeAppHandle app;
  LockedCell<std::string> last_hash;
  const std::string text = "  hello\r\nworld\n";
  // Taken before the first emission, so that `copiedAt` can be bounded from both sides without a
  // fake clock.
  const auto before = std::stoull(copied_at_now());
  EXPECT_TRUE(emit_text_if_new(app, last_hash, text, "app:Firefox"));
  EXPECT_FALSE(emit_text_if_new(app, last_hash, text, "app:Firefox"));
  EXPECT_FALSE(emit_text_if_new(app, last_hash, "hello\nworld", "app:Firefox"));  // same after normalising
  const auto events = app.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "clipboard-changed");
  const Json& p = events[0].payload;
  EXPECT_EQ(p["kind"], "text");
  // The event carries the text untouched, with its CR LF and outer spaces; normalising affects the
  // hash alone.
  EXPECT_EQ(p["content"], text);
  EXPECT_EQ(p["contentHash"], normalized_text_hash(text));
  EXPECT_TRUE(p["imageBase64"].is_null());
  EXPECT_EQ(p["sourceDomain"], "app:Firefox");
  const auto at = std::stoull(p["copiedAt"].get<std::string>());
  EXPECT_GE(at, before);
  EXPECT_LE(at, std::stoull(copied_at_now()));
  EXPECT_EQ(last_hash.load(), std::optional<std::string>(normalized_text_hash(text)));

  // A, B, A: three events.
  EXPECT_TRUE(emit_text_if_new(app, last_hash, "B", "t"));
  EXPECT_TRUE(emit_text_if_new(app, last_hash, text, "t"));
  EXPECT_EQ(app.events().size(), 3u);
}

TEST(EmitText, LengthLimitCountsTrimmedUtf8Bytes) {
  struct Case {
    std::string text;
    bool emitted;
  };
  const std::string e_acute = "\xC3\xA9";  // two bytes
  std::string two_byte_limit;
  // 5000 letters of two bytes make exactly 10000 bytes, so one more ASCII letter passes the limit.
  // A limit counted in characters would accept that text, at 5001.
  for (int i = 0; i < 5000; ++i) two_byte_limit += e_acute;
  const Case cases[] = {
      {std::string(10000, 'x'), true},
      {std::string(10001, 'x'), false},
      {"  \n" + std::string(10000, 'y') + "\n\n\xC2\xA0", true},  // white space outside the limit
      {two_byte_limit, true},
      {two_byte_limit + "a", false},
      {"", false},
      {" \t\r\n\xE3\x80\x80", false},
  };
  for (const Case& c : cases) {
    FakeAppHandle app;
    // Starting from a known value shows whether a rejected text touched the cell.
    LockedCell<std::string> last_hash("previous");
    EXPECT_EQ(emit_text_if_new(app, last_hash, c.text, "t"), c.emitted) << c.text.size();
    EXPECT_EQ(app.events().size(), c.emitted ? 1u : 0u);
    // Nothing is recorded for blank or over-long text.
    EXPECT_EQ(*last_hash.load() == "previous", !c.emitted);
  }
}

class ThrowingSink : public EventSink {
 public:
  bool emit(std::string_view, const Json&) override { throw std::runtime_error("gone"); }
};
class RefusingSink : public EventSink {
 public:
  bool emit(std::string_view, const Json&) override { return false; }
};

// The hash is recorded before delivery can fail, so the return value reports that the content was
// new, not that it arrived. An exception from the sink must not reach the capture path. With a
// broken lock newness cannot be established, so neither text nor image is announced.
TEST(EmitText, ADeliveryFailureStillCountsAsEmittedAndABrokenLockAsNothing) {
  LockedCell<std::string> last_hash;
  ThrowingSink throwing;
  RefusingSink refusing;
  EXPECT_TRUE(emit_text_if_new(throwing, last_hash, "one", "t"));
  EXPECT_TRUE(emit_text_if_new(refusing, last_hash, "two", "t"));
  FakeAppHandle app;
  last_hash.mark_broken();
  EXPECT_FALSE(emit_text_if_new(app, last_hash, "three", "t"));
  EXPECT_FALSE(emit_png_bytes_if_new(app, last_hash, png_of(2, 2, noise_rgba(2, 2, 1)), "t"));
  EXPECT_TRUE(app.events().empty());
}

// The label, width and height describe the source image, while the data URL holds the scaled one:
// 4000 x 3000 shrinks by 0.4 to 1600 x 1200. The hash is that of the incoming bytes, not of the
// scaled PNG.
TEST(EmitPng, HashesTheBytesAsHandedInAndReportsDimensionsBeforeScaling) {
  FakeAppHandle app;
  LockedCell<std::string> last_hash;
  // Flat colour compresses well, so the scaled data URL stays within the limit.
  std::string rgba;
  for (int i = 0; i < 4000 * 3000; ++i) rgba += "\x20\x40\x60\xff";
  const std::string png = png_of(4000, 3000, rgba);
  ASSERT_TRUE(emit_png_bytes_if_new(app, last_hash, png, "app:Figma"));
  EXPECT_FALSE(emit_png_bytes_if_new(app, last_hash, png, "app:Figma"));
  const auto events = app.events();
  ASSERT_EQ(events.size(), 1u);
  const Json& p = events[0].payload;
  EXPECT_EQ(p["kind"], "image");
  EXPECT_EQ(p["content"], "Clipboard Image (4000x3000)");
  EXPECT_EQ(p["contentHash"], sha256_hex(png));
  EXPECT_EQ(p["width"], 4000);
  EXPECT_EQ(p["height"], 3000);
  EXPECT_EQ(p["sourceDomain"], "app:Figma");
  const std::string url = p["imageBase64"];
  ASSERT_EQ(url.rfind("data:image/png;base64,", 0), 0u);
  // The prefix checked above is 22 characters long, so the Base64 text starts there.
  const auto inner = base64_decode(url.substr(22));
  ASSERT_TRUE(inner);
  const auto decoded = decode_image(*inner);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 1600u);
  EXPECT_EQ(decoded->height, 1200u);
  // Scaling one flat colour must give that colour back, so the first pixel can be compared
  // exactly.
  EXPECT_EQ(decoded->rgba.substr(0, 4), "\x20\x40\x60\xff");
}

TEST(EmitPng, SmallImagesTravelWithTheirOwnPixels) {
  FakeAppHandle app;
  LockedCell<std::string> last_hash;
  const std::string rgba = noise_rgba(40, 30, 9);
  ASSERT_TRUE(emit_png_bytes_if_new(app, last_hash, png_of(40, 30, rgba), "t"));
  const std::string url = app.events().at(0).payload["imageBase64"];
  // Both sides are below 1600, so nothing is scaled, and lossless PNG must return the pixels byte
  // for byte.
  EXPECT_EQ(decode_image(*base64_decode(url.substr(22)))->rgba, rgba);
}

// The same bytes are announced twice, first while they are the remembered rendition and then after
// another has replaced it. Both routes must build the same event, otherwise the shortcut would
// change what the page receives.
TEST(EmitPng, OurOwnFreshRenditionGivesTheSameEventAsDecodingAndEncodingIt) {
  const std::string rgba = noise_rgba(1700, 200, 21);
  const std::string png = *png_rendition(1700, 200, rgba);  // remembered as the last rendition
  FakeAppHandle app;
  LockedCell<std::string> last_hash;
  ASSERT_TRUE(emit_png_bytes_if_new(app, last_hash, png, "t"));
  (void)png_rendition(4, 4, noise_rgba(4, 4, 22));  // now another one is the last
  // Replaces the recorded hash; otherwise the second call would be refused as a repeat.
  last_hash.store("");
  ASSERT_TRUE(emit_png_bytes_if_new(app, last_hash, png, "t"));  // the full decode and encode
  const auto events = app.events();
  ASSERT_EQ(events.size(), 2u);
  // `copiedAt` is left out because the two emissions may fall in different milliseconds.
  for (const char* key : {"kind", "content", "contentHash", "imageBase64", "width", "height"})
    EXPECT_EQ(events[0].payload[key], events[1].payload[key]) << key;
  EXPECT_EQ(events[0].payload["width"], 1600);
  // The PNG handed in is already scaled, so its own size is reported: 200 * 1600 / 1700 = 188.2,
  // rounded to 188.
  EXPECT_EQ(events[0].payload["height"], 188);
}

TEST(EmitPng, UndecodableBytesAreRecordedButNotAnnounced) {
  FakeAppHandle app;
  LockedCell<std::string> last_hash;
  EXPECT_FALSE(emit_png_bytes_if_new(app, last_hash, "", "t"));
  EXPECT_EQ(last_hash.load(), std::optional<std::string>(""));
  EXPECT_FALSE(emit_png_bytes_if_new(app, last_hash, "not an image", "t"));
  // The hash stays recorded although nothing was emitted, so the same bytes offered again count as
  // already seen.
  EXPECT_EQ(last_hash.load(), std::optional<std::string>(sha256_hex("not an image")));
  EXPECT_TRUE(app.events().empty());
}

TEST(EmitPng, DataUrlLimitIsOneMillionEightHundredThousandCharacters) {
  // Noise does not compress, so the data URL length follows the pixel count;
  // the expected length is computed the way the event builds it.
  const auto url_length = [](std::uint32_t w, std::uint32_t h, const std::string& rgba) {
    return kPngDataUrlPrefix.size() + base64_encode(*png_rendition(w, h, rgba)).size();
  };
  // Raw size predicts the outcome: 600 x 540 x 4 is 1,296,000 bytes, about 1,728,000 in Base64,
  // just below the limit; 580 rows give 1,392,000 bytes, about 1,856,000, just above it.
  const std::string under = noise_rgba(600, 540, 11);
  const std::string over = noise_rgba(600, 580, 12);
  // These guard the premise: if the encoder's output changed enough to move an image across the
  // limit, the test would stop here rather than mislead below.
  ASSERT_LE(url_length(600, 540, under), kMaxImageDataUrlChars);
  ASSERT_GT(url_length(600, 580, over), kMaxImageDataUrlChars);

  FakeAppHandle app;
  LockedCell<std::string> last_hash;
  const std::string small_png = png_of(600, 540, under);
  EXPECT_TRUE(emit_png_bytes_if_new(app, last_hash, small_png, "t"));
  EXPECT_LE(app.events().at(0).payload["imageBase64"].get<std::string>().size(), kMaxImageDataUrlChars);

  const std::string big_png = png_of(600, 580, over);
  EXPECT_FALSE(emit_png_bytes_if_new(app, last_hash, big_png, "t"));
  // Unlike over-long text, which leaves the cell alone, an oversized image is recorded.
  EXPECT_EQ(last_hash.load(), std::optional<std::string>(sha256_hex(big_png)));
  EXPECT_FALSE(emit_png_bytes_if_new(app, last_hash, big_png, "t"));  // at once, by hash
  EXPECT_EQ(app.events().size(), 1u);
}

}  // namespace
}  // namespace quillane
