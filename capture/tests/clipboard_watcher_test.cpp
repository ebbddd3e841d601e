#include "capture/clipboard_watcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "capture/change_detection.h"
#include "capture/forgotten_content.h"
#include "capture/png_rendition.h"
#include "platform/clipboard/testing/fake_clipboard.h"
#include "platform/core/testing/fake_app_handle.h"
#include "platform/x11/testing/fake_active_window_probe.h"
#include "source/source_tags.h"

namespace quillane {
namespace {

using testing::FakeActiveWindowProbe;
using testing::FakeAppHandle;
using testing::FakeClipboardContent;

ClipboardImage solid_image(std::uint32_t width, std::uint32_t height, unsigned char shade) {
  ClipboardImage image{width, height, std::string(std::size_t{width} * height * 4, static_cast<char>(shade))};
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = static_cast<char>(0xFF);
  return image;
}

// A watcher over a fake clipboard and a fake active window, run one cycle at
// a time.
struct WatcherFixture {
  std::shared_ptr<FakeAppHandle> app = std::make_shared<FakeAppHandle>();
  std::shared_ptr<FakeClipboardContent> clipboard = std::make_shared<FakeClipboardContent>();
  std::shared_ptr<int> refused_opens = std::make_shared<int>(0);
  FakeActiveWindowProbe* probe = nullptr;
  std::optional<std::string> window_class{"firefox"};
  std::optional<std::string> window_title{"Some page - Mozilla Firefox"};
  WatcherCells cells{std::make_shared<std::atomic<bool>>(false), std::make_shared<LockedCell<std::string>>(),
                     std::make_shared<LockedCell<std::optional<std::string>>>()};
  std::vector<std::chrono::milliseconds> sleeps;
  std::unique_ptr<ClipboardWatcher> watcher;

  void start() {
    WatcherServices services;
    services.open_clipboard = testing::fake_clipboard_opener(clipboard, refused_opens);
    services.open_probe = [this] {
      auto made = std::make_unique<FakeActiveWindowProbe>(window_class, window_title);
      probe = made.get();
      return made;
    };
    services.sleep = [this](std::chrono::milliseconds d) { sleeps.push_back(d); };
    watcher = std::make_unique<ClipboardWatcher>(app, cells, services);
    ASSERT_TRUE(watcher->open());
    watcher->prime();
  }
  void cycles(int n = 1) {
    for (int i = 0; i < n; ++i) watcher->run_cycle();
  }
  std::vector<Json> payloads() {
    std::vector<Json> out;
    for (auto& e : app->events_named(kClipboardChangedEvent)) out.push_back(e.payload);
    return out;
  }
  void show_dashboard() {
    probe->window_class = "quillane-desktop";
    probe->window_title = "Quillane";
  }
  void show_browser() {
    probe->window_class = "firefox";
    probe->window_title = "Some page - Mozilla Firefox";
    probe->window_pid.reset();
  }
  // The program's own picker window.
  void show_own_window() {
    probe->window_class = "quillane-desktop";
    probe->window_title = "Quillane";
    probe->window_pid = static_cast<std::uint64_t>(getpid());
  }
  // The user deletes the clip of `hash` from the history.
  void delete_clip(const std::string& hash) {
    testing::FakeClipboard handle(clipboard);
    forget_content(*cells.forgotten, *cells.last_hash, hash, handle.owner_changes());
  }
};

TEST(ClipboardWatcher, TextOnTheClipboardAtStartIsPrimedAndNewTextIsEmittedOnceWithItsTag) {
  WatcherFixture f;
  f.clipboard->copy_text("already there");
  f.start();
  f.cycles(3);
  EXPECT_TRUE(f.payloads().empty());

  f.clipboard->copy_text("fresh copy");
  f.cycles(3);
  auto events = f.payloads();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["kind"], "text");
  EXPECT_EQ(events[0]["content"], "fresh copy");
  EXPECT_EQ(events[0]["sourceDomain"], *normalize_app_source("firefox"));
  EXPECT_EQ(f.cells.last_source->load().value(), normalize_app_source("firefox"));
}

TEST(ClipboardWatcher, RepeatsAndLineEndingOrWhiteSpaceVariantsAreNotEmittedAgain) {
  WatcherFixture f;
  f.start();
  for (std::string text : {"a\r\nb", "a\r\nb", "a\nb", "  a\nb\n", "\ta\r\nb  "}) {
    f.clipboard->copy_text(text);
    f.cycles();
  }
  EXPECT_EQ(f.payloads().size(), 1u);
  f.clipboard->copy_text("A\nb");  // other letter case is other content
  f.cycles();
  EXPECT_EQ(f.payloads().size(), 2u);
}

TEST(ClipboardWatcher, AnImageAtStartIsEmittedByTheFirstCycleAndLargeImagesAreScaled) {
  WatcherFixture f;
  f.clipboard->copy_image(solid_image(3000, 2000, 0x40));
  f.start();
  f.cycles(2);
  auto events = f.payloads();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["kind"], "image");
  // The payload carries the rendition's decoded size: 3000 x 2000 fits as
  // 1600 x 1067.
  EXPECT_EQ(events[0]["width"], 1600);
  EXPECT_EQ(events[0]["height"], 1067);
  EXPECT_EQ(events[0]["content"], "Clipboard Image (1600x1067)");
}

TEST(ClipboardWatcher, NewTextWinsOverAnImageAndBlankOrKnownTextLetsTheImageThrough) {
  WatcherFixture f;
  f.start();
  f.clipboard->copy_text_and_image("caption", solid_image(4, 4, 1));
  f.cycles();
  ASSERT_EQ(f.payloads().size(), 1u);
  EXPECT_EQ(f.payloads()[0]["kind"], "text");
  f.cycles();  // the text is known now: the image is examined in the same cycle
  ASSERT_EQ(f.payloads().size(), 2u);
  EXPECT_EQ(f.payloads()[1]["kind"], "image");

  f.clipboard->copy_text_and_image(" \n\t", solid_image(4, 4, 2));
  f.cycles();
  ASSERT_EQ(f.payloads().size(), 3u);
  EXPECT_EQ(f.payloads()[2]["kind"], "image");

  f.clipboard->copy_text_and_image(std::string(10001, 'x'), solid_image(4, 4, 3));
  f.cycles();
  ASSERT_EQ(f.payloads().size(), 4u);
  EXPECT_EQ(f.payloads()[3]["kind"], "image");
}

TEST(ClipboardWatcher, PauseStopsAllReadingAndNewContentIsEmittedAfterResume) {
  WatcherFixture f;
  f.start();
  f.cells.capture_paused->store(true);
  int reads_before = f.clipboard->text_reads + f.clipboard->type_reads;
  int class_queries_before = f.probe->class_queries;
  f.clipboard->copy_text("copied while paused");
  f.cycles(3);
  EXPECT_EQ(f.clipboard->text_reads + f.clipboard->type_reads, reads_before);
  EXPECT_EQ(f.probe->class_queries, class_queries_before);
  EXPECT_TRUE(f.payloads().empty());

  f.cells.capture_paused->store(false);
  f.cycles();
  ASSERT_EQ(f.payloads().size(), 1u);
  EXPECT_EQ(f.payloads()[0]["content"], "copied while paused");
}

TEST(ClipboardWatcher, StandsAsideWhileTheBackgroundWatchRuns) {
  WatcherFixture f;
  f.cells.stand_aside = std::make_shared<std::atomic<bool>>(true);
  f.start();
  int reads_before = f.clipboard->text_reads + f.clipboard->type_reads;
  f.clipboard->copy_text("seen by the background watch");
  f.cycles(3);
  EXPECT_EQ(f.clipboard->text_reads + f.clipboard->type_reads, reads_before);
  EXPECT_TRUE(f.payloads().empty());

  // The watch ended (the compositor dropped it): polling takes over again.
  f.cells.stand_aside->store(false);
  f.cycles();
  ASSERT_EQ(f.payloads().size(), 1u);
}

TEST(ClipboardWatcher, CopiesInTheDashboardAreRecordedAndNeverAnnouncedLater) {
  WatcherFixture f;
  f.start();
  f.show_dashboard();
  f.clipboard->copy_text("copied in the dashboard");
  f.cycles();
  f.show_browser();
  f.cycles(2);
  EXPECT_TRUE(f.payloads().empty());

  // An image copied in the dashboard is recorded by the hash the emission
  // path computes, so it is not announced once the dashboard is left either.
  f.show_dashboard();
  f.clipboard->copy_image(solid_image(20, 10, 9));
  f.cycles();
  f.show_browser();
  f.cycles(2);
  EXPECT_TRUE(f.payloads().empty());
  EXPECT_EQ(f.cells.last_hash->load().value(), sha256_hex(*png_rendition(20, 10, solid_image(20, 10, 9).rgba)));
}

TEST(ClipboardWatcher, ACopyFoundWhileTheProgramsOwnWindowIsActiveIsCapturedWithTheFallbackTag) {
  // Copy in a browser, then Ctrl+Shift+V before the next cycle: the picker is
  // active when the watcher first sees the copy.
  WatcherFixture f;
  f.start();
  f.cycles();  // the browser was seen active
  f.clipboard->copy_text("copied just before the shortcut");
  f.show_own_window();
  f.cycles();
  f.clipboard->copy_image(solid_image(12, 8, 3));
  f.cycles();
  auto events = f.payloads();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["content"], "copied just before the shortcut");
  EXPECT_EQ(events[0]["sourceDomain"], *normalize_app_source("firefox"));
  EXPECT_EQ(events[1]["kind"], "image");
  EXPECT_EQ(events[1]["sourceDomain"], *normalize_app_source("firefox"));
}

TEST(ClipboardWatcher, WhatTheProgramItselfPutsOnTheClipboardIsRecordedAndNeverAnnounced) {
  WatcherFixture f;
  f.start();
  f.show_own_window();
  f.clipboard->copy_text_as_own("a revealed secret copied inside the page");
  f.cycles(2);
  f.show_browser();
  f.cycles(2);
  EXPECT_TRUE(f.payloads().empty());
  EXPECT_EQ(f.cells.last_hash->load().value(), normalized_text_hash("a revealed secret copied inside the page"));
  // Whatever window is active.
  f.clipboard->copy_text_as_own("copied in the page while another window is active");
  f.cycles(2);
  EXPECT_TRUE(f.payloads().empty());
  f.clipboard->copy_text("then a copy elsewhere");
  f.cycles();
  ASSERT_EQ(f.payloads().size(), 1u);
  EXPECT_EQ(f.payloads()[0]["content"], "then a copy elsewhere");
}

TEST(ClipboardWatcher, DeletedContentComesBackOnlyWithANewCopy) {
  WatcherFixture f;
  f.start();
  f.clipboard->copy_text("deleted later");
  f.cycles();
  ASSERT_EQ(f.payloads().size(), 1u);
  const std::string hash = f.payloads()[0]["contentHash"];

  // Still on the clipboard after the deletion: it does not come back.
  f.delete_clip(hash);
  f.cycles(3);
  EXPECT_EQ(f.payloads().size(), 1u);
  // Copied again by another program: a new copy, captured once.
  f.clipboard->copy_text("deleted later\n");
  f.cycles(3);
  ASSERT_EQ(f.payloads().size(), 2u);
  EXPECT_EQ(f.payloads()[1]["contentHash"], hash);
  // A plain repeat after that is a repeat again.
  f.clipboard->copy_text("deleted later");
  f.cycles(2);
  EXPECT_EQ(f.payloads().size(), 2u);

  // The same for an image.
  f.clipboard->copy_image(solid_image(10, 10, 5));
  f.cycles();
  ASSERT_EQ(f.payloads().size(), 3u);
  f.delete_clip(f.payloads()[2]["contentHash"]);
  f.cycles(2);
  EXPECT_EQ(f.payloads().size(), 3u);
  f.clipboard->copy_image(solid_image(10, 10, 5));
  f.cycles(2);
  EXPECT_EQ(f.payloads().size(), 4u);
}

TEST(ClipboardWatcher, DeletedContentStaysQuietWhereOwnerChangesAreNotReported) {
  WatcherFixture f;
  f.clipboard->report_owner_changes = false;
  f.start();
  f.clipboard->copy_text("no owner reports");
  f.cycles();
  ASSERT_EQ(f.payloads().size(), 1u);
  f.delete_clip(f.payloads()[0]["contentHash"]);
  f.clipboard->copy_text("no owner reports");
  f.cycles(3);
  EXPECT_EQ(f.payloads().size(), 1u);
}

TEST(ClipboardWatcher, AnOverLongTextIsNeverAnnouncedButItsHashIsRecordedInTheDashboard) {
  WatcherFixture f;
  f.start();
  std::string long_text(10001, 'y');
  f.clipboard->copy_text(long_text);
  f.cycles(2);
  EXPECT_TRUE(f.payloads().empty());
  EXPECT_EQ(f.cells.last_hash->load().value(), "");
  f.show_dashboard();
  f.cycles();
  EXPECT_EQ(f.cells.last_hash->load().value(), normalized_text_hash(long_text));
}

TEST(ClipboardWatcher, ContentMarkedByAPasswordManagerIsRecordedAndNotAnnounced) {
  WatcherFixture f;
  f.start();
  f.clipboard->copy_text("hunter2-correct-horse", {{"x-kde-passwordManagerHint", "secret"}});
  f.cycles(3);
  EXPECT_TRUE(f.payloads().empty());
  EXPECT_EQ(f.cells.last_hash->load().value(), normalized_text_hash("hunter2-correct-horse"));

  // Any other hint value is ordinary content.
  f.clipboard->copy_text("ordinary words", {{"x-kde-passwordManagerHint", "public"}});
  f.cycles();
  ASSERT_EQ(f.payloads().size(), 1u);
  EXPECT_EQ(f.payloads()[0]["content"], "ordinary words");

  // A hint that is offered but cannot be read holds the content back too.
  f.clipboard->fail_type_reads = true;
  f.clipboard->copy_text("an unreadable hint", {{"x-kde-passwordManagerHint", "secret"}});
  f.cycles(2);
  EXPECT_EQ(f.payloads().size(), 1u);
  EXPECT_EQ(f.cells.last_hash->load().value(), normalized_text_hash("an unreadable hint"));
}

TEST(ClipboardWatcher, AnUnchangedImageIsReadOnceWhileTheOwnerStaysTheSame) {
  WatcherFixture f;
  f.start();
  f.clipboard->copy_image(solid_image(64, 48, 5));
  f.cycles(5);
  EXPECT_EQ(f.payloads().size(), 1u);
  EXPECT_EQ(f.clipboard->image_reads, 1);

  // Another path records something else meanwhile: a fresh read would find
  // the image new again, and so does the watcher.
  f.cells.last_hash->store(normalized_text_hash("from the bridge"));
  f.cycles();
  EXPECT_EQ(f.payloads().size(), 2u);
  EXPECT_EQ(f.clipboard->image_reads, 1);

  f.clipboard->copy_image(solid_image(64, 48, 6));
  f.cycles();
  EXPECT_EQ(f.payloads().size(), 3u);
  EXPECT_EQ(f.clipboard->image_reads, 2);
}

TEST(ClipboardWatcher, WithoutOwnerChangeReportsEveryCycleReadsAgainWithTheSameOutcome) {
  WatcherFixture f;
  f.clipboard->report_owner_changes = false;
  f.start();
  f.clipboard->copy_image(solid_image(64, 48, 5));
  f.cycles(3);
  EXPECT_EQ(f.clipboard->image_reads, 3);
  EXPECT_EQ(f.payloads().size(), 1u);
  f.clipboard->change_image_in_place(solid_image(64, 48, 7));
  f.cycles();
  EXPECT_EQ(f.payloads().size(), 2u);
}

TEST(ClipboardWatcher, FailedReadsAreTriedAgainNextCycle) {
  WatcherFixture f;
  f.start();
  f.clipboard->copy_text("later readable");
  f.clipboard->fail_reads = true;
  f.cycles(2);
  EXPECT_TRUE(f.payloads().empty());
  f.clipboard->fail_reads = false;
  f.cycles();
  EXPECT_EQ(f.payloads().size(), 1u);
}

TEST(ClipboardWatcher, ABrokenLastHashLockStopsEmissionWithoutStoppingTheWatcher) {
  WatcherFixture f;
  f.start();
  f.cells.last_hash->mark_broken();
  f.clipboard->copy_text("never announced");
  f.cycles(2);
  f.clipboard->copy_image(solid_image(8, 8, 1));
  f.cycles(2);
  EXPECT_TRUE(f.payloads().empty());
  // The source is still tracked.
  EXPECT_TRUE(f.cells.last_source->load().value().has_value());
}

// On a loaded machine opening fails while the main loop is too busy to
// answer in time, perhaps many times over: the watcher keeps trying every
// 2 s, signals readiness only once it has primed, and then captures the next
// copy as usual.
TEST(ClipboardWatcher, OpeningIsTriedAgainUntilItWorksAndTheNextCopyIsCaptured) {
  WatcherFixture f;
  f.clipboard->copy_text("there before the clipboard opened");
  *f.refused_opens = 7;
  struct StopWatching {};
  WatcherServices services;
  services.open_clipboard = testing::fake_clipboard_opener(f.clipboard, f.refused_opens);
  services.open_probe = [] { return std::make_unique<FakeActiveWindowProbe>(); };
  services.sleep = [&](std::chrono::milliseconds d) { f.sleeps.push_back(d); };
  std::vector<std::size_t> primed_after_sleeps;
  services.on_primed = [&] { primed_after_sleeps.push_back(f.sleeps.size()); };
  int wakes = 0;
  services.wait_for_owner_change = [&](std::optional<std::uint64_t>, std::chrono::milliseconds) {
    if (wakes++ == 1) throw StopWatching{};
    f.clipboard->copy_text("copied once the clipboard opened");
    return true;
  };
  ClipboardWatcher watcher(f.app, f.cells, services);
  EXPECT_THROW(watcher.run(), StopWatching);
  EXPECT_EQ(f.sleeps, std::vector<std::chrono::milliseconds>(7, kWatcherOpenRetryDelay));
  EXPECT_EQ(primed_after_sleeps, std::vector<std::size_t>{7});
  auto events = f.payloads();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["content"], "copied once the clipboard opened");
}

// A probe that cannot be opened yet is tried again as well; the clipboard
// handle already opened is kept.
TEST(ClipboardWatcher, OpeningKeepsWhatAlreadyOpened) {
  WatcherFixture f;
  int opens = 0, probe_attempts = 0;
  WatcherServices services;
  services.open_clipboard = [&](std::string* error) {
    ++opens;
    return testing::fake_clipboard_opener(f.clipboard)(error);
  };
  services.open_probe = [&]() -> std::unique_ptr<ActiveWindowProbe> {
    if (++probe_attempts < 3) return nullptr;
    return std::make_unique<FakeActiveWindowProbe>();
  };
  ClipboardWatcher watcher(f.app, f.cells, services);
  EXPECT_FALSE(watcher.open());
  EXPECT_FALSE(watcher.open());
  EXPECT_TRUE(watcher.open());
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(probe_attempts, 3);
}

// The readiness signal comes once the text already on the clipboard is
// recorded, and before the first cycle: a copy made after it is new.
TEST(ClipboardWatcher, SignalsReadinessOnceItHasPrimed) {
  WatcherFixture f;
  f.clipboard->copy_text("already there");
  struct StopWatching {};
  WatcherServices services;
  services.open_clipboard = testing::fake_clipboard_opener(f.clipboard, f.refused_opens);
  services.open_probe = [] { return std::make_unique<FakeActiveWindowProbe>(); };
  int cycles_before_signal = -1;
  std::optional<std::string> hash_at_signal;
  services.on_primed = [&] {
    cycles_before_signal = static_cast<int>(f.sleeps.size());
    hash_at_signal = f.cells.last_hash->load().value_or("");
  };
  services.sleep = [&](std::chrono::milliseconds d) {
    f.sleeps.push_back(d);
    throw StopWatching{};
  };
  ClipboardWatcher watcher(f.app, f.cells, services);
  EXPECT_THROW(watcher.run(), StopWatching);
  EXPECT_EQ(cycles_before_signal, 0);
  EXPECT_EQ(hash_at_signal, normalized_text_hash("already there"));
}

// An owner change starts a cycle at once; the 450 ms wait is the fallback;
// cycles started by a burst of owner changes are spaced by the gap, and a copy
// is announced by the cycle its owner change started.
TEST(ClipboardWatcher, OwnerChangesStartCyclesNoCloserThanTheGap) {
  WatcherFixture f;
  struct StopWatching {};
  WatcherServices services;
  services.open_clipboard = testing::fake_clipboard_opener(f.clipboard, f.refused_opens);
  services.open_probe = [] { return std::make_unique<FakeActiveWindowProbe>(); };
  services.sleep = [&](std::chrono::milliseconds d) { f.sleeps.push_back(d); };
  std::vector<std::chrono::milliseconds> waits;
  int wakes = 0;
  services.wait_for_owner_change = [&](std::optional<std::uint64_t>, std::chrono::milliseconds timeout) {
    waits.push_back(timeout);
    if (wakes == 4) throw StopWatching{};
    ++wakes;
    f.clipboard->copy_text("copy " + std::to_string(wakes));
    return wakes != 2;  // the second wake is the fallback's time running out
  };
  ClipboardWatcher watcher(f.app, f.cells, services);
  EXPECT_THROW(watcher.run(), StopWatching);
  EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>(5, kWatcherCycleInterval));
  // The first triggered cycle runs at once; the third and fourth wakes come
  // straight after a triggered cycle and are held back to the gap.
  ASSERT_EQ(f.sleeps.size(), 2u);
  for (auto d : f.sleeps) {
    EXPECT_GT(d, kWatcherMinTriggeredGap - std::chrono::milliseconds(100));
    EXPECT_LE(d, kWatcherMinTriggeredGap);
  }
  EXPECT_EQ(f.app->events_named(kClipboardChangedEvent).size(), 4u);
}

// The window is a round trip to the X server per question: a cycle that finds
// nothing new asks only for the class (which keeps the fallback tag fresh),
// the cycle right after a capture included, and a new copy asks for the class
// and the title once more, after the read.
TEST(ClipboardWatcher, ACycleAsksTheWindowOnlyWhatItsChecksStillNeed) {
  WatcherFixture f;
  f.start();
  for (int copy = 0; copy < 3; ++copy) {
    int classes = f.probe->class_queries, titles = f.probe->title_queries;
    if (copy == 1) {
      f.clipboard->copy_image(solid_image(6, 6, 4));
    } else {
      f.clipboard->copy_text(copy ? "the next copy" : "a copy");
    }
    f.cycles();
    ASSERT_EQ(f.payloads().size(), static_cast<std::size_t>(copy + 1));
    EXPECT_EQ(f.probe->class_queries - classes, 2) << "copy " << copy;
    EXPECT_EQ(f.probe->title_queries - titles, 1) << "copy " << copy;
    classes = f.probe->class_queries, titles = f.probe->title_queries;
    f.cycles(5);
    EXPECT_EQ(f.probe->class_queries - classes, 5) << "copy " << copy;
    EXPECT_EQ(f.probe->title_queries - titles, 0) << "copy " << copy;
  }
  EXPECT_EQ(f.payloads().size(), 3u);
}

// Reading once per owner and ending a cycle early must announce exactly what
// fresh reads every cycle announce (a clipboard that does not report owner
// changes), whatever is copied, from which window, and whatever another path
// records meanwhile.
TEST(ClipboardWatcher, ReadingOncePerOwnerAnnouncesWhatFreshReadsWould) {
  const std::vector<std::string> texts = {"alpha", "alpha\r\n", " beta ", "\t \n", std::string(10001, 'x'), "gamma"};
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    WatcherFixture cached, fresh;
    fresh.clipboard->report_owner_changes = false;
    cached.start();
    fresh.start();
    std::string trace;
    for (int step = 0; step < 40; ++step) {
      const std::size_t action = pick(9);
      const std::string text = texts[pick(texts.size())];
      const ClipboardImage image = solid_image(4, 4, static_cast<unsigned char>(pick(3)));
      const int cycles = static_cast<int>(pick(3)) + 1;
      trace += std::to_string(action) + " ";
      for (WatcherFixture* f : {&cached, &fresh}) {
        switch (action) {
          case 0: f->clipboard->copy_text(text); break;
          case 1: f->clipboard->copy_image(image); break;
          case 2: f->clipboard->copy_text_and_image(text, image); break;
          case 3: f->clipboard->copy_text(text, {{"x-kde-passwordManagerHint", "secret"}}); break;
          case 4: f->show_dashboard(); break;
          case 5: f->show_browser(); break;
          case 6: f->show_own_window(); break;
          case 7: f->probe->window_class = std::nullopt; break;
          case 8: f->cells.last_hash->store(normalized_text_hash(text)); break;
        }
        f->cycles(cycles);
      }
      auto announced = [](WatcherFixture& f) {
        std::vector<Json> out = f.payloads();
        for (Json& payload : out) payload.erase("copiedAt");
        return out;
      };
      ASSERT_EQ(announced(cached), announced(fresh)) << "seed " << seed << ", actions " << trace;
      ASSERT_EQ(cached.cells.last_hash->load(), fresh.cells.last_hash->load()) << "seed " << seed << ", actions " << trace;
    }
  }
}

}  // namespace
}  // namespace quillane
