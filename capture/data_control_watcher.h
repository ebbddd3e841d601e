#pragma once

// Background capture on Wayland compositors that offer a data-control
// protocol (Sway, Hyprland, river, labwc, KDE Plasma): `wl-paste --watch`
// prints a line for every new clipboard offer, with no window and no focus
// needed, and each offer is read through wl-paste and handed to the change
// detection like every other capture path. Where the compositor announces no
// data-control protocol (GNOME, weston) nothing runs; the focus-triggered
// reader covers those sessions. A watch that ends at once (a wl-paste that
// cannot use the protocol) stops quietly too.
//
// Text already on the clipboard when the watch starts is recorded, not
// announced, as the X11 watcher primes its hash: it is read before the watch
// starts, so the offer the watch reports for it at once is not new, while a
// copy made at any moment after that read is. (Deciding from the watch's
// first report would take a copy made just after the start, on an empty
// clipboard, for the content that was already there.) While capture is
// paused no offer is read; when it resumes, content still on the clipboard
// that is new is announced, as on X11.
//
// Thread safety: spawn_data_control_watcher on any thread; a
// DataControlWatcher belongs to the thread that runs it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/app_handle.h"
#include "platform/core/forgotten_content.h"
#include "platform/core/locked_cell.h"

namespace quillane {

// How long a fresh watch may take to end before it counts as running: where
// wl-paste cannot use the protocol, wl-paste --watch ends within milliseconds.
inline constexpr std::chrono::milliseconds kDataControlCheck{1000};
// How often a pending offer looks at the pause flag while capture is paused.
inline constexpr std::chrono::milliseconds kPausedOfferRecheck{450};
// A watch that ran at least this long and then ended (the compositor dropped
// it) is started again after kDataControlRestartDelay, at most
// kDataControlRestarts times.
inline constexpr std::chrono::seconds kDataControlSteadyRun{10};
inline constexpr std::chrono::seconds kDataControlRestartDelay{1};
inline constexpr int kDataControlRestarts = 5;

// One line per new clipboard offer.
class OfferStream {
 public:
  virtual ~OfferStream() = default;
  enum class Next { Offer, Quiet, Ended };
  // Waits for the next offer, at most `limit` (nothing: for ever).
  virtual Next next(std::optional<std::chrono::milliseconds> limit) = 0;
};

struct DataControlServices {
  std::function<bool()> is_wayland_session;
  // Whether the compositor announces a data-control protocol.
  std::function<bool()> offers_data_control;
  // Starts the watch; nothing when wl-paste cannot be started.
  std::function<std::unique_ptr<OfferStream>()> open_offers;
  // Records the text on the clipboard without announcing it.
  std::function<void()> prime;
  // Reads the clipboard for the latest offer (the count of offers seen so
  // far) and announces it when it is new.
  std::function<void(std::uint64_t offer)> capture_offer;
  // Every offer, paused ones included, with the count so far.
  std::function<void(std::uint64_t offer)> offered = [](std::uint64_t) {};
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<std::chrono::steady_clock::time_point()> now;
  // Told true once a watch answers, false when it ends.
  std::function<void(bool)> watching = [](bool) {};
};

// The real services: wl-paste --watch from PATH, and the wl-paste reader
// over the shared cells.
DataControlServices real_data_control_services(AppHandlePtr app, SharedText last_hash,
                                               SharedOptionalText last_source, SharedForgotten forgotten);

// While the watch of this process runs, the count of offers it has seen:
// on such a session the counterpart of the X11 clipboard's owner-change
// count (a new offer is a new copy). Nothing while no watch runs.
std::optional<std::uint64_t> data_control_offer_count();

class DataControlWatcher {
 public:
  DataControlWatcher(SharedFlag capture_paused, DataControlServices services);
  // Watches until the watch ends for good; returns at once on a session that
  // is not Wayland or whose compositor has no data-control protocol.
  void run();
  // Every offer the watch reported so far, paused ones included: a new offer
  // is a new copy even when it holds content seen before.
  std::uint64_t offers_seen() const { return offers_seen_; }

 private:
  // One watch from start to end; true when it ran steadily before ending.
  bool watch_once();

  SharedFlag capture_paused_;
  DataControlServices services_;
  std::uint64_t offers_seen_ = 0;
};

// Starts the watch on a detached thread of its own and returns at once; on a
// session that is not Wayland, or has no data-control protocol, the thread
// ends straight away.
// `running` is true while a watch runs (from its first answer to its end).
void spawn_data_control_watcher(AppHandlePtr app, SharedFlag capture_paused, SharedText last_hash,
                                SharedOptionalText last_source, SharedForgotten forgotten, SharedFlag running = nullptr);

}  // namespace quillane
