#pragma once

// The clipboard watcher: one background thread that runs a cycle as soon as
// the clipboard's owner changes, and at the latest every 450 ms, and
// announces every new text or image through the change detection. Cycles
// started by owner changes are at least 200 ms apart, so a program that takes
// the clipboard over and over cannot drive the watcher faster than that.
//
// The thread opens one clipboard handle for its life, primes the last hash
// with the text already on the clipboard so that it is not announced, and
// then runs one cycle after each sleep. While capture is paused it only
// sleeps. A clipboard that cannot be opened (the main loop did not answer in
// time on a loaded machine, say) is tried again every 2 s for as long as the
// program runs: the watcher never gives up capturing.
//
// Reads are the expensive part of a cycle (a large image costs tens of
// milliseconds to fetch, decode and re-encode), so the watcher keeps what it
// read while the clipboard's owner stays the same, and the rendition of the
// last image while its pixels stay the same; the cycle's decisions are taken
// afresh every time from those results, so what is emitted, and when, is
// what a fresh read would give.
//
// Thread safety: spawn_clipboard_watcher on any thread; a ClipboardWatcher
// belongs to the thread that runs it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/clipboard/clipboard.h"
#include "platform/core/app_handle.h"
#include "platform/core/forgotten_content.h"
#include "platform/core/locked_cell.h"
#include "platform/x11/active_window.h"

namespace quillane {

inline constexpr std::chrono::milliseconds kWatcherCycleInterval{450};
inline constexpr std::chrono::milliseconds kWatcherOpenRetryDelay{2000};
inline constexpr std::chrono::milliseconds kWatcherMinTriggeredGap{200};

// Starts the watcher thread and returns at once; the thread is never joined.
// A thread the system refuses to create stops the start with "failed to spawn
// thread".
// `forgotten` is the record of deleted content that a new copy brings back.
// `on_primed`, when given, is called once on the watcher thread once the
// watcher has opened the clipboard and primed: every copy from then on is
// announced.
void spawn_clipboard_watcher(AppHandlePtr app, SharedFlag capture_paused, SharedText last_hash,
                             SharedOptionalText last_source,
                             SharedForgotten forgotten = std::make_shared<ForgottenCell>(),
                             std::function<void()> on_primed = {}, SharedFlag stand_aside = nullptr);

struct WatcherCells {
  SharedFlag capture_paused;
  SharedText last_hash;
  SharedOptionalText last_source;
  SharedForgotten forgotten = std::make_shared<ForgottenCell>();
  // While set (the background watch of a data-control compositor runs, which
  // sees every copy) a cycle reads nothing: polling there only costs CPU.
  SharedFlag stand_aside;
};

// What the watcher needs from the platform; tests pass fakes.
struct WatcherServices {
  ClipboardOpener open_clipboard;
  std::function<std::unique_ptr<ActiveWindowProbe>()> open_probe;
  std::function<void(std::chrono::milliseconds)> sleep;
  // Waits until the owner-change count differs from the one given or the
  // time has passed; true when it changed. Empty: the watcher only sleeps.
  std::function<bool(std::optional<std::uint64_t> seen, std::chrono::milliseconds timeout)> wait_for_owner_change;
  // The readiness signal: see `spawn_clipboard_watcher`. May be empty.
  std::function<void()> on_primed;
};

// The real services: the GTK clipboard reached through the application's
// main loop, the X11 active-window probe and a real sleep.
WatcherServices real_watcher_services(const AppHandlePtr& app);

class ClipboardWatcher {
 public:
  ClipboardWatcher(std::shared_ptr<EventSink> events, WatcherCells cells, WatcherServices services);

  // Opening (tried again every 2 s until it succeeds), priming and then
  // cycles forever; never returns.
  [[noreturn]] void run();

  // One attempt to open the clipboard handle and the active-window probe;
  // what is already open is kept. False when either is still missing.
  bool open();
  // Records the hash of the text on the clipboard without emitting.
  void prime();
  // One cycle after the sleep: pause test, source tracking, the reads and the
  // emission. Never throws.
  void run_cycle();

 private:
  struct Rendition {
    std::string png;
    std::string hash;
  };
  // A text as the cycle needs it. A text too long to be announced is kept
  // only as its hash: that is all any branch can still use.
  struct TextRead {
    std::string text;  // empty when `announceable` is false
    std::string hash;  // normalized_text_hash
    bool blank = false;
    bool announceable = false;  // neither blank nor over the length limit
  };
  // What was read from the clipboard while its owner stayed the same.
  struct OwnerReads {
    std::optional<std::uint64_t> owner_changes;
    bool own = false;  // the owner is this program
    std::optional<bool> marked_secret;
    std::optional<std::optional<TextRead>> text;
    std::optional<std::optional<Rendition>> image;
  };

  void cycle();
  // True when what was read under the current owner is already recorded and
  // nothing else is on offer, so the cycle would end without a change. May
  // read the image (which the cycle would read next anyway).
  bool already_recorded();
  // Records the hash of the text on the clipboard, else of its image, without
  // announcing either.
  void record_current_content();
  bool content_marked_secret();
  std::optional<TextRead> text();
  std::optional<Rendition> image_rendition();
  std::optional<Rendition> render(const ClipboardImage& image);

  std::shared_ptr<EventSink> events_;
  WatcherCells cells_;
  WatcherServices services_;
  ClipboardPtr clipboard_;
  std::unique_ptr<ActiveWindowProbe> probe_;
  OwnerReads reads_;
  // The last image read and its rendition, to skip scaling and encoding of
  // unchanged pixels.
  std::optional<ClipboardImage> last_image_;
  std::optional<Rendition> last_rendition_;
};

}  // namespace quillane
