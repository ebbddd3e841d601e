/*
 * Runs the text, secret and image writers against a fake clipboard and a scripted wl-copy. Each
 * test sets switches on a fixture, calls a writer through it, then looks at three places: the
 * returned result, the hash left in the desktop state, and what reached either wl-copy or the
 * clipboard library. The tests pin an order of work: the hash is recorded before the clipboard is
 * opened or set, but only after base64 decoding has succeeded.
 */
#include "capture/clipboard_writers.h"

#include <gtest/gtest.h>

#include "capture/change_detection.h"
#include "platform/clipboard/testing/fake_clipboard.h"
#include "platform/crypto/base64.h"
#include "platform/image/image_codec.h"

namespace quillane {
namespace {

using testing::FakeClipboardContent;

// Builds a fresh set of services for each write, so a switch changed between two writes takes
// effect on the next one. The lambdas capture this, so the fixture has to outlive the services it
// hands out.
struct WriterFixture {
  std::shared_ptr<FakeClipboardContent> clipboard = std::make_shared<FakeClipboardContent>();
  std::shared_ptr<int> refused_opens = std::make_shared<int>(0);
  DesktopStatePtr state = make_desktop_state(SharedCells{});
  bool wayland = false;
  std::optional<int> wl_copy_status = 0;  // nothing: not installed
  // One entry per run: the argument list, then the text given on standard input.
  std::vector<std::pair<std::vector<std::string>, std::string>> wl_copy_runs;

  WriterServices services() {
    WriterServices s;
    s.run_program = [this](const std::string& name, const std::vector<std::string>& arguments,
                           const ProgramOptions& options) {
      EXPECT_EQ(name, "wl-copy");
      EXPECT_FALSE(options.capture_output);
      // The marker keeps a run without any input apart from a run that was given empty text.
      wl_copy_runs.push_back({arguments, options.input.value_or("<closed>")});
      ProgramRun run;
      // An empty status stands for a program that could not be started; a status of 1 is a program
      // that started and failed.
      run.started = wl_copy_status.has_value();
      run.exit_status = wl_copy_status;
      return run;
    };
    s.is_wayland_session = [this] { return wayland; };
    s.open_clipboard = testing::fake_clipboard_opener(clipboard, refused_opens);
    return s;
  }
  CommandResult text(const std::string& t) { return write_clipboard_text(*state, t, services()); }
  CommandResult secret(const std::string& t) { return write_clipboard_secret(*state, t, services()); }
  CommandResult image(const std::string& url) { return write_clipboard_image(*state, url, services()); }
  std::string recorded() { return state->last_hash->load().value(); }
};

// Every channel byte is 0x33, so a test can rebuild the expected pixels from the size alone. The
// byte count is widened to size_t before it is multiplied.
std::string png_data_url(std::uint32_t w, std::uint32_t h) {
  RgbaImage image{w, h, std::string(std::size_t{w} * h * 4, '\x33')};
  return "data:image/png;base64," + base64_encode(*encode_png(image));
}

TEST(WriteClipboardText, RecordsTheNormalisedHashAndSetsTheText) {
  WriterFixture f;
  auto result = f.text("copied back\r\n");
  EXPECT_TRUE(result.ok);
  // The hash is taken without the trailing line end, while the clipboard keeps the text exactly as
  // given.
  EXPECT_EQ(f.recorded(), normalized_text_hash("copied back"));
  EXPECT_EQ(f.clipboard->text().value(), "copied back\r\n");
  EXPECT_TRUE(f.wl_copy_runs.empty());
}

TEST(WriteClipboardText, OnWaylandUsesWlCopyAndFallsBackSilently) {
  WriterFixture f;
  f.wayland = true;
  EXPECT_TRUE(f.text("via wl-copy").ok);
  ASSERT_EQ(f.wl_copy_runs.size(), 1u);
  EXPECT_TRUE(f.wl_copy_runs[0].first.empty());
  EXPECT_EQ(f.wl_copy_runs[0].second, "via wl-copy");
  // A successful wl-copy run ends the write, so the library clipboard is never set.
  EXPECT_FALSE(f.clipboard->text().has_value());

  // First a run that exits with 1, then a program that is not installed: both must end at the
  // library and still report success.
  for (std::optional<int> status : {std::optional<int>(1), std::optional<int>()}) {
    f.wl_copy_status = status;
    EXPECT_TRUE(f.text("via the library").ok);
    EXPECT_EQ(f.clipboard->text().value(), "via the library");
  }
}

TEST(WriteClipboardText, FailuresCarryTheirPrefixAndKeepTheRecordedHash) {
  WriterFixture f;
  *f.refused_opens = 1;
  auto unavailable = f.text("one");
  EXPECT_FALSE(unavailable.ok);
  EXPECT_EQ(unavailable.error, "Clipboard unavailable: no display");
  // The hash is there although the clipboard never opened, which shows that recording comes first.
  EXPECT_EQ(f.recorded(), normalized_text_hash("one"));

  // The single refused open is used up by now, so this write gets past opening and fails at the
  // set instead.
  f.clipboard->fail_sets = true;
  auto failed = f.text("two");
  EXPECT_EQ(failed.error, "Failed to copy text: set refused");
  EXPECT_EQ(f.recorded(), normalized_text_hash("two"));
}

TEST(WriteClipboardSecret, OffersThePasswordManagerHintBesideTheText) {
  WriterFixture f;
  ASSERT_TRUE(f.secret("sk_live_revealed\n").ok);
  EXPECT_EQ(f.recorded(), normalized_text_hash("sk_live_revealed"));
  EXPECT_EQ(f.clipboard->text().value(), "sk_live_revealed\n");
  std::map<std::string, std::string> hint{{"x-kde-passwordManagerHint", "secret"}};
  EXPECT_EQ(f.clipboard->extra_types(), hint);

  // The clearing write that follows is plain text with no hint.
  ASSERT_TRUE(f.text("").ok);
  EXPECT_EQ(f.clipboard->text().value(), "");
  EXPECT_TRUE(f.clipboard->extra_types().empty());
}

TEST(WriteClipboardSecret, OnWaylandWlCopyCarriesTheTextAloneAndTheLibraryFallbackKeepsTheHint) {
  WriterFixture f;
  f.wayland = true;
  ASSERT_TRUE(f.secret("ghp_revealed").ok);
  ASSERT_EQ(f.wl_copy_runs.size(), 1u);
  // An empty argument list means no extra type is requested, so the hint cannot travel this way.
  EXPECT_TRUE(f.wl_copy_runs[0].first.empty());
  EXPECT_EQ(f.wl_copy_runs[0].second, "ghp_revealed");

  f.wl_copy_status.reset();
  ASSERT_TRUE(f.secret("ghp_fallback").ok);
  EXPECT_EQ(f.clipboard->text().value(), "ghp_fallback");
  EXPECT_EQ(f.clipboard->extra_types().count("x-kde-passwordManagerHint"), 1u);

  f.clipboard->fail_sets = true;
  EXPECT_EQ(f.secret("refused").error, "Failed to copy text: set refused");
  EXPECT_EQ(f.recorded(), normalized_text_hash("refused"));
}

TEST(WriteClipboardImage, DecodesTheDataUrlRecordsTheBytesHashAndSetsThePixels) {
  WriterFixture f;
  std::string url = png_data_url(5, 4);
  // The +1 skips the comma itself; what follows is the base64 payload.
  std::string bytes = *base64_decode(url.substr(url.find(',') + 1));
  ASSERT_TRUE(f.image(url).ok);
  // The hash covers the decoded file bytes, neither the URL text nor the pixels.
  EXPECT_EQ(f.recorded(), sha256_hex(bytes));
  auto image = f.clipboard->image();
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 5u);
  EXPECT_EQ(image->height, 4u);
  // 5 x 4 pixels at 4 bytes each make 80 bytes.
  EXPECT_EQ(image->rgba, std::string(80, '\x33'));

  // Without a comma the whole text is the base64.
  WriterFixture g;
  EXPECT_TRUE(g.image(url.substr(url.find(',') + 1)).ok);
}

TEST(WriteClipboardImage, BadBase64FailsBeforeAnythingIsRecorded) {
  WriterFixture f;
  f.state->last_hash->store("earlier");
  // In turn: 11 characters, which is no multiple of four; a space inside the data; and characters
  // outside the base64 alphabet.
  for (std::string url : {"data:image/png;base64,iVBORw0KGgo", "data:image/png;base64,iVBO RW0K", "data:,@@@@"}) {
    auto result = f.image(url);
    EXPECT_FALSE(result.ok);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(result.error.rfind("Invalid image base64: ", 0), 0u) << result.error;
  }
  EXPECT_EQ(f.recorded(), "earlier");
}

TEST(WriteClipboardImage, BytesThatAreNotAnImageGoToWlCopyOnWaylandAndFailElsewhere) {
  std::string url = "data:image/png;base64," + base64_encode("plain words, not pixels");
  WriterFixture wayland;
  wayland.wayland = true;
  EXPECT_TRUE(wayland.image(url).ok);
  ASSERT_EQ(wayland.wl_copy_runs.size(), 1u);
  // The bytes are passed on under the PNG type without having to decode as an image.
  EXPECT_EQ(wayland.wl_copy_runs[0].first, (std::vector<std::string>{"--type", "image/png"}));
  EXPECT_EQ(wayland.wl_copy_runs[0].second, "plain words, not pixels");

  WriterFixture x11;
  auto result = x11.image(url);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.rfind("Invalid image data: ", 0), 0u);
  // Decoding the pixels comes after recording, so the hash stays even though the write failed.
  EXPECT_EQ(x11.recorded(), sha256_hex("plain words, not pixels"));
}

TEST(WriteClipboardImage, LibraryFailuresCarryTheirPrefix) {
  WriterFixture f;
  *f.refused_opens = 1;
  EXPECT_EQ(f.image(png_data_url(2, 2)).error, "Clipboard unavailable: no display");
  f.clipboard->fail_sets = true;
  EXPECT_EQ(f.image(png_data_url(2, 2)).error, "Failed to copy image: set refused");
}

}  // namespace
}  // namespace quillane
