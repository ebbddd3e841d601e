/*
 * Exercises the one-shot clipboard readers: sorting the offered type names, capturing through
 * wl-paste, capturing a numbered offer, and capturing on demand. A fixture joins a table-driven
 * wl-paste, a fake clipboard, a fake active window and a fresh desktop state into the services
 * that the readers receive. A test first sets what the clipboard would answer, then runs a capture
 * and checks its result, the announced events and the recorded hash. That hash lives in the
 * fixture's state and carries over from one capture to the next, so the order of captures within a
 * test matters.
 */
#include "capture/clipboard_readers.h"

#include <gtest/gtest.h>

#include <map>

#include "capture/change_detection.h"
#include "capture/forgotten_content.h"
#include "capture/password_manager_hint.h"
#include "platform/clipboard/testing/fake_clipboard.h"
#include "platform/core/testing/fake_app_handle.h"
#include "platform/image/image_codec.h"
#include "platform/x11/testing/fake_active_window_probe.h"

namespace quillane {
namespace {

using testing::FakeAppHandle;
using testing::FakeClipboardContent;

TEST(OfferedTypes, TextIsMatchedAsListedAndImagesAndHintsOnceTrimmed) {
  // The reader passed in succeeds with "secret" whatever name it is asked for, so the result
  // depends solely on whether the hint type is found among the names.
  const auto hinted = [](const std::vector<std::string>& names) {
    return read_password_manager_hint(names, [](std::string_view) {
             return ClipboardRead<std::string>::success("secret");
           }).marked;
  };
  // The expected text_type is the exact name that a later read would request, and it is empty when
  // no text is expected.
  struct Case {
    std::string listing;
    bool text, png, hint;
    std::string text_type;
  };
  // The rows also fix the preference among text types, which does not follow listing order. With
  // all four names offered, "text/plain;charset=utf-8" wins although it comes last; without it,
  // UTF8_STRING wins from third place; and a text/plain with another charset beats a STRING listed
  // before it. A carriage return at the line end is dropped from the name. Stray bytes such as
  // \xFF\xFE are not trimmed like white space, so that line is no PNG, yet the line after it still
  // counts.
  const Case cases[] = {
      {"text/plain;charset=utf-8\nimage/png\n", true, true, false, "text/plain;charset=utf-8"},
      {"text/plain\r\n", true, false, false, "text/plain"},
      {"UTF8_STRING\n", true, false, false, "UTF8_STRING"},
      {"STRING", true, false, false, "STRING"},
      {"STRING\ntext/plain\nUTF8_STRING\ntext/plain;charset=utf-8\n", true, false, false, "text/plain;charset=utf-8"},
      {"STRING\ntext/plain\nUTF8_STRING\n", true, false, false, "UTF8_STRING"},
      {"STRING\ntext/plain;charset=iso-8859-1\n", true, false, false, "text/plain;charset=iso-8859-1"},
      {" text/plain\n", false, false, false, ""},  // a leading space: not text
      {" image/png\n", false, true, false, ""},   // a leading space: still PNG
      {"image/png \r\n", false, true, false, ""},
      {"TEXT\nCOMPOUND_TEXT\nimage/jpeg\n", false, false, false, ""},
      {"text/html\nx-kde-passwordManagerHint\ntext/plain\n", true, false, true, "text/plain"},
      {"text/plain\n x-kde-passwordManagerHint\r\n", true, false, true, "text/plain"},
      {"\xFF\xFEimage/png\nUTF8_STRING", true, false, false, "UTF8_STRING"},
      {"", false, false, false, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names = offered_type_names(c.listing);
    OfferedKinds kinds = classify_offered_types(names);
    EXPECT_EQ(kinds.text, c.text) << c.listing;
    EXPECT_EQ(kinds.png, c.png) << c.listing;
    EXPECT_EQ(kinds.text_type, c.text_type) << c.listing;
    EXPECT_EQ(hinted(names), c.hint) << c.listing;
  }
}

std::string small_png() {
  // 3 x 2 pixels at 4 bytes each make the 24 bytes of pixel data.
  RgbaImage image{3, 2, std::string(24, '\x7f')};
  return *encode_png(image);
}

// wl-paste answered from a table; every run is recorded.
struct FakeWlPaste {
  // The key is the whole argument list, in order: an answer given for {"--no-newline"} does not
  // serve a run that also passes "--type".
  std::map<std::vector<std::string>, ProgramRun> answers;
  std::vector<std::vector<std::string>> runs;
  bool installed = true;

  void offer(std::string listing) { answers[{"--list-types"}] = ok(std::move(listing)); }
  void give(std::vector<std::string> arguments, std::string output) { answers[arguments] = ok(std::move(output)); }
  static ProgramRun ok(std::string output) {
    ProgramRun run;
    run.started = true;
    run.exit_status = 0;
    run.standard_output = std::move(output);
    return run;
  }
  // There are three outcomes: a default ProgramRun when the program is not installed, a started
  // run with exit status 1 when the table has no answer, and otherwise a copy of the stored
  // answer, which stays available for later runs.
  ProgramRun operator()(const std::string& name, const std::vector<std::string>& arguments, const ProgramOptions&) {
    EXPECT_EQ(name, "wl-paste");
    runs.push_back(arguments);
    // The run is recorded before this check, so an empty list of runs proves that no start was
    // even attempted.
    if (!installed) return {};
    auto it = answers.find(arguments);
    if (it == answers.end()) {
      ProgramRun failed;
      failed.started = true;
      failed.exit_status = 1;
      return failed;
    }
    return it->second;
  }
};

// The services hold a pointer to the fixture through the session check, so they must not be used
// after the fixture is gone.
struct ReaderFixture {
  FakeAppHandle app;
  std::shared_ptr<FakeWlPaste> wl_paste = std::make_shared<FakeWlPaste>();
  std::shared_ptr<FakeClipboardContent> clipboard = std::make_shared<FakeClipboardContent>();
  // Each fixture gets its own state, so a hash or source tag recorded in one block cannot affect
  // the next.
  DesktopStatePtr state = make_desktop_state(SharedCells{});
  bool wayland = true;
  ReaderServices services() {
    ReaderServices s;
    s.run_program = [w = wl_paste](const std::string& n, const std::vector<std::string>& a, const ProgramOptions& o) {
      return (*w)(n, a, o);
    };
    s.is_wayland_session = [this] { return wayland; };
    s.open_probe = [] { return std::make_unique<testing::FakeActiveWindowProbe>("firefox", "A page"); };
    s.open_clipboard = testing::fake_clipboard_opener(clipboard);
    return s;
  }
  // Services are built anew for each call, but the hash and source cells belong to the state. This
  // is how a second capture recognises a repeat.
  bool wl_paste_capture() { return capture_via_wl_paste(app, *state->last_hash, *state->last_source, services()); }
  // This passes the whole state, so the pause flag takes part here, unlike in the direct wl-paste
  // capture.
  bool capture_now() { return capture_clipboard_now(*state, app, services()); }
  std::vector<testing::RecordedEvent> events() { return app.events_named(kClipboardChangedEvent); }
};

TEST(WlPasteReader, TextWinsOverAnImageEvenWhenTheTextIsAlreadyRecorded) {
  ReaderFixture f;
  f.wl_paste->offer("text/plain;charset=utf-8\nimage/png\n");
  f.wl_paste->give({"--no-newline", "--type", "text/plain;charset=utf-8"}, "some words");
  f.wl_paste->give({"--type", "image/png"}, small_png());
  EXPECT_TRUE(f.wl_paste_capture());
  EXPECT_FALSE(f.wl_paste_capture());
  ASSERT_EQ(f.events().size(), 1u);
  EXPECT_EQ(f.events()[0].payload["content"], "some words");
  // The image answer is in the table and would succeed if requested. The second capture must
  // therefore stop at the known text and not go on to the image.
  for (const auto& run : f.wl_paste->runs) EXPECT_NE(run, (std::vector<std::string>{"--type", "image/png"}));
}

TEST(WlPasteReader, TextIsReadInTheListedTypeSoAnImageCopiedMeanwhileIsNoTextClip) {
  // The listing offered text, then an image took the clipboard: wl-paste left
  // to choose would print the image's bytes. Read in the listed text type, the
  // read fails and nothing is announced; the next cycle sees the image.
  ReaderFixture f;
  f.wl_paste->offer("text/plain;charset=utf-8\n");
  // This answer fits only a read that names no type. The typed read finds no entry and exits with
  // status 1; a reader that dropped "--type" would receive the PNG bytes and fail the test.
  f.wl_paste->give({"--no-newline"}, small_png());
  EXPECT_FALSE(f.wl_paste_capture());
  EXPECT_TRUE(f.events().empty());
}

TEST(WlPasteReader, AnOfferedPngIsReadAsBytesAndEmitted) {
  ReaderFixture f;
  // The leading space is trimmed for matching, and the read then asks for plain "image/png", the
  // key used below.
  f.wl_paste->offer(" image/png\ntext/html\n");
  std::string png = small_png();
  f.wl_paste->give({"--type", "image/png"}, png);
  EXPECT_TRUE(f.wl_paste_capture());
  ASSERT_EQ(f.events().size(), 1u);
  EXPECT_EQ(f.events()[0].payload["kind"], "image");
  // The hash is that of the very bytes wl-paste delivered.
  EXPECT_EQ(f.events()[0].payload["contentHash"], sha256_hex(png));
  EXPECT_EQ(f.events()[0].payload["sourceDomain"], "app:Firefox");
}

TEST(WlPasteReader, GivesFalseWhenItCannotOrNeedNotRead) {
  {
    ReaderFixture f;
    f.wayland = false;
    EXPECT_FALSE(f.wl_paste_capture());
    EXPECT_TRUE(f.wl_paste->runs.empty());  // wl-paste is never started outside Wayland
  }
  {
    ReaderFixture f;
    f.wl_paste->installed = false;
    EXPECT_FALSE(f.wl_paste_capture());
  }
  {
    ReaderFixture f;
    f.wl_paste->offer("image/jpeg\nTEXT\n");
    EXPECT_FALSE(f.wl_paste_capture());
    // The single run is the listing: neither type is one the reader takes, so no content is
    // requested.
    EXPECT_EQ(f.wl_paste->runs.size(), 1u);
    // The tag is still resolved after the listing, which keeps the last
    // known source fresh.
    EXPECT_EQ(f.state->last_source->load().value(), std::optional<std::string>("app:Firefox"));
  }
  {
    ReaderFixture f;
    f.wl_paste->installed = false;  // no listing: no tag either
    EXPECT_FALSE(f.wl_paste_capture());
    EXPECT_EQ(f.state->last_source->load().value(), std::nullopt);
  }
  {
    ReaderFixture f;
    f.wl_paste->offer("text/plain\n");  // the text read fails
    EXPECT_FALSE(f.wl_paste_capture());
  }
  {
    ReaderFixture f;
    f.wl_paste->offer("image/png\n");
    f.wl_paste->give({"--type", "image/png"}, "not an image");
    EXPECT_FALSE(f.wl_paste_capture());
    // The hash of the bytes is recorded even though they do not decode and the capture gives
    // false.
    EXPECT_EQ(f.state->last_hash->load().value(), sha256_hex("not an image"));
  }
}

TEST(WlPasteReader, ContentMarkedByAPasswordManagerIsRecordedAndNotEmitted) {
  ReaderFixture f;
  f.wl_paste->offer("text/plain;charset=utf-8\nx-kde-passwordManagerHint\n");
  f.wl_paste->give({"--type", "x-kde-passwordManagerHint"}, "secret");
  f.wl_paste->give({"--no-newline", "--type", "text/plain;charset=utf-8"}, "s3cr3t-pass");
  EXPECT_FALSE(f.wl_paste_capture());
  EXPECT_TRUE(f.events().empty());
  // Recording the hash makes the held-back text count as known content.
  EXPECT_EQ(f.state->last_hash->load().value(), normalized_text_hash("s3cr3t-pass"));

  // A hint that wl-paste cannot read holds the content back too, as on X11.
  ReaderFixture g;
  g.wl_paste->offer("text/plain;charset=utf-8\nx-kde-passwordManagerHint\n");
  g.wl_paste->give({"--no-newline", "--type", "text/plain;charset=utf-8"}, "an unreadable hint");
  EXPECT_FALSE(g.wl_paste_capture());
  EXPECT_TRUE(g.events().empty());
  EXPECT_EQ(g.state->last_hash->load().value(), normalized_text_hash("an unreadable hint"));
}

TEST(DataControlOffer, DeletedContentComesBackOnlyWithANewOffer) {
  ReaderFixture f;
  f.wl_paste->offer("text/plain\n");
  f.wl_paste->give({"--no-newline", "--type", "text/plain"}, "a deleted clip");
  // The wl-paste answers stay the same throughout, so the offer number is the only thing that
  // varies between calls.
  auto offer = [&](std::uint64_t n) {
    return capture_data_control_offer(f.app, *f.state->last_hash, *f.state->last_source, *f.state->forgotten, n,
                                      f.services());
  };
  EXPECT_TRUE(offer(1));
  // The last argument ties the deletion to offer 1, the offer current when the clip was deleted.
  forget_content(*f.state->forgotten, *f.state->last_hash, normalized_text_hash("a deleted clip"), 1);
  EXPECT_FALSE(offer(1));  // still the same offer: the content merely stayed
  EXPECT_TRUE(offer(2));   // copied again
  EXPECT_FALSE(offer(3));  // the record is used up: only the one new copy came back
  EXPECT_EQ(f.events().size(), 2u);
}

TEST(DataControlOffer, ACopyInTheDashboardIsRecordedNotAnnounced) {
  ReaderFixture f;
  f.wl_paste->offer("text/plain\n");
  f.wl_paste->give({"--no-newline", "--type", "text/plain"}, "copied in the dashboard");
  ReaderServices services = f.services();
  services.open_probe = [] {
    // The class is still that of the browser; the title is what marks this window as the
    // dashboard.
    return std::make_unique<testing::FakeActiveWindowProbe>("firefox", "Quillane Dashboard - Mozilla Firefox");
  };
  EXPECT_FALSE(capture_data_control_offer(f.app, *f.state->last_hash, *f.state->last_source, *f.state->forgotten, 1,
                                          services));
  EXPECT_EQ(f.state->last_hash->load(), normalized_text_hash("copied in the dashboard"));
  EXPECT_TRUE(f.events().empty());
}

TEST(CaptureClipboardNow, ReadsNothingWhilePaused) {
  ReaderFixture f;
  f.clipboard->copy_text("words");
  // The session is still Wayland, so both routes, wl-paste and the library, have to stay
  // untouched.
  f.state->capture_paused->store(true);
  EXPECT_FALSE(f.capture_now());
  EXPECT_TRUE(f.wl_paste->runs.empty());
  EXPECT_EQ(f.clipboard->text_reads + f.clipboard->type_reads, 0);
}

TEST(CaptureClipboardNow, OnX11ReadsTheLibraryOnlyAndGivesTrueThenFalse) {
  ReaderFixture f;
  f.wayland = false;
  f.clipboard->copy_text("on the clipboard");
  EXPECT_TRUE(f.capture_now());
  EXPECT_FALSE(f.capture_now());
  EXPECT_TRUE(f.wl_paste->runs.empty());
  ASSERT_EQ(f.events().size(), 1u);

  // A 2 x 2 image needs 16 bytes of pixel data. Its hash differs from the recorded text's, so it
  // counts as new.
  f.clipboard->copy_image(ClipboardImage{2, 2, std::string(16, '\x10')});
  EXPECT_TRUE(f.capture_now());
  EXPECT_EQ(f.events().back().payload["kind"], "image");
}

TEST(CaptureClipboardNow, OnWaylandWithoutWlPasteFallsBackToTheLibrary) {
  ReaderFixture f;
  // The session remains Wayland: wl-paste is tried first, and its failure leads on to the library.
  f.wl_paste->installed = false;
  f.clipboard->copy_text("through the library");
  EXPECT_TRUE(f.capture_now());
  EXPECT_EQ(f.events().at(0).payload["content"], "through the library");
}

TEST(CaptureClipboardNow, HoldsBackContentMarkedByAPasswordManager) {
  ReaderFixture f;
  f.wayland = false;
  // The hint value ends in a newline and must still count as "secret".
  f.clipboard->copy_text("topsecret", {{"x-kde-passwordManagerHint", "secret\n"}});
  EXPECT_FALSE(f.capture_now());
  EXPECT_TRUE(f.events().empty());
  EXPECT_EQ(f.state->last_hash->load().value(), normalized_text_hash("topsecret"));
}

}  // namespace
}  // namespace quillane
