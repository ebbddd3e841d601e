#include "capture/clipboard_watcher.h"

#include <chrono>
#include <thread>
#include <utility>

#include "capture/change_detection.h"
#include "capture/forgotten_content.h"
#include "capture/password_manager_hint.h"
#include "capture/png_rendition.h"
#include "platform/clipboard/gtk_clipboard.h"
#include "platform/core/threads.h"
#include "platform/text/unicode_text.h"
#include "platform/x11/remembered_active_window.h"
#include "source/source_tags.h"

namespace quillane {
namespace {

// The largest pixel buffer kept between cycles to recognise unchanged pixels
// (a 4000 x 4000 image); larger ones are scaled and encoded every time.
constexpr std::size_t kMaxKeptPixelBytes = std::size_t{4000} * 4000 * 4;

}  // namespace

WatcherServices real_watcher_services(const AppHandlePtr& app) {
  WatcherServices services;
  services.open_clipboard = gtk_clipboard_opener(app);
  services.open_probe = [] { return open_x11_active_window_probe(); };
  services.sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
  services.wait_for_owner_change = gtk_clipboard_wait_for_owner_change;
  return services;
}

void spawn_clipboard_watcher(AppHandlePtr app, SharedFlag capture_paused, SharedText last_hash,
                             SharedOptionalText last_source, SharedForgotten forgotten,
                             std::function<void()> on_primed, SharedFlag stand_aside) {
  WatcherServices services = real_watcher_services(app);
  services.on_primed = std::move(on_primed);
  WatcherCells cells{std::move(capture_paused), std::move(last_hash), std::move(last_source), std::move(forgotten),
                     std::move(stand_aside)};
  spawn_detached([app = std::move(app), cells = std::move(cells), services = std::move(services)]() mutable {
    ClipboardWatcher watcher(std::move(app), std::move(cells), std::move(services));
    watcher.run();
  });
}

ClipboardWatcher::ClipboardWatcher(std::shared_ptr<EventSink> events, WatcherCells cells, WatcherServices services)
    : events_(std::move(events)), cells_(std::move(cells)), services_(std::move(services)) {}

void ClipboardWatcher::run() {
  // Opening fails while the main loop is too busy to answer in time (or the
  // display is not there yet); giving up would leave the session without
  // capture, so it is tried again until it works.
  while (!open()) services_.sleep(kWatcherOpenRetryDelay);
  prime();
  // A copy made before this point is, by design, taken as already there.
  if (services_.on_primed) services_.on_primed();
  std::optional<std::uint64_t> seen = clipboard_->owner_changes();
  std::optional<std::chrono::steady_clock::time_point> last_triggered;
  for (;;) {
    const bool changed = services_.wait_for_owner_change
                             ? services_.wait_for_owner_change(seen, kWatcherCycleInterval)
                             : (services_.sleep(kWatcherCycleInterval), false);
    if (changed) {
      // A burst of owner changes is taken in cycles no closer than the gap.
      const auto now = std::chrono::steady_clock::now();
      if (last_triggered && now - *last_triggered < kWatcherMinTriggeredGap) {
        services_.sleep(std::chrono::duration_cast<std::chrono::milliseconds>(kWatcherMinTriggeredGap - (now - *last_triggered)));
      }
      last_triggered = std::chrono::steady_clock::now();
    }
    // Read before the cycle: a change during it starts the next one at once.
    seen = clipboard_->owner_changes();
    run_cycle();
  }
}

bool ClipboardWatcher::open() {
  try {
    std::string error;
    if (!clipboard_) clipboard_ = services_.open_clipboard(&error);
    if (!clipboard_) return false;
    if (!probe_) probe_ = services_.open_probe();
    return probe_ != nullptr;
  } catch (...) {
    return false;
  }
}

void ClipboardWatcher::prime() {
  try {
    // Text already on the clipboard at start is not announced; an image is
    // (by the first cycle).
    auto read = clipboard_->read_text();
    if (read.ok() && !trim_unicode_white_space(read.value).empty())
      cells_.last_hash->store(normalized_text_hash(read.value));
  } catch (...) {
  }
}

void ClipboardWatcher::run_cycle() {
  try {
    cycle();
  } catch (...) {
    // Nothing that goes wrong in one cycle stops the watcher.
  }
}

void ClipboardWatcher::cycle() {
  if (cells_.capture_paused->load()) return;
  if (cells_.stand_aside && cells_.stand_aside->load()) return;

  // Keep the last known source fresh for the fallback of later tags.
  if (auto tag = detect_active_app_source(*probe_)) cells_.last_source->store(*tag);

  // What was read under an earlier owner says nothing about this one.
  std::optional<std::uint64_t> owner_changes = clipboard_->owner_changes();
  if (!owner_changes || reads_.owner_changes != owner_changes) {
    reads_ = OwnerReads{};
    reads_.owner_changes = owner_changes;
    reads_.own = clipboard_->owned_by_this_program().value_or(false);
  }

  // Every branch below reads the text, if there is one. Read first, it lets
  // a clipboard handle get the type list and the text in one hand-off; the
  // hint check then asks the list the handle already has.
  text();

  if (content_marked_secret()) {
    // Recorded (as the reads below would), never announced.
    record_current_content();
    return;
  }

  if (reads_.own) {
    // What this program put there (its own writes, text copied inside its
    // page) is recorded, never announced.
    record_current_content();
    return;
  }

  // Most cycles find what they found last time; the checks below would end
  // without a change, so the window is not asked again.
  if (already_recorded()) return;

  if (auto current_text = text()) {
    // The dashboard test and the tag ask about the same moment, after the read.
    RememberedActiveWindow window(*probe_);
    if (is_active_window_quillane_dashboard(window)) {
      // Copies in the product's own dashboard are recorded, never announced.
      if (!current_text->blank) cells_.last_hash->store(current_text->hash);
      return;
    }
    std::string tag = resolve_source_tag(window, *cells_.last_source);
    // Deleted from the history and now copied again by another program.
    if (current_text->announceable)
      reopen_if_copied_again(*cells_.forgotten, *cells_.last_hash, current_text->hash, reads_.owner_changes);
    // A blank or over-long text is never announced and nothing is recorded
    // for it: the image is examined instead.
    if (current_text->announceable &&
        emit_text_if_new(*events_, *cells_.last_hash, current_text->text, current_text->hash, tag))
      return;
  }

  auto rendition = image_rendition();
  if (!rendition) return;
  RememberedActiveWindow window(*probe_);
  if (is_active_window_quillane_dashboard(window)) {
    // The hash the emission path would compute, so the image is not
    // announced later either.
    cells_.last_hash->store(rendition->hash);
    return;
  }
  std::string tag = resolve_source_tag(window, *cells_.last_source);
  reopen_if_copied_again(*cells_.forgotten, *cells_.last_hash, rendition->hash, reads_.owner_changes);
  // Already recorded: the offer below would find the same hash and give false.
  if (auto recorded = cells_.last_hash->load(); recorded && *recorded == rendition->hash) return;
  emit_png_bytes_if_new(*events_, *cells_.last_hash, rendition->png, tag);
}

bool ClipboardWatcher::already_recorded() {
  // Only what was read under the current owner counts, and only while no
  // deleted content waits to be brought back by a new copy.
  if (!reads_.owner_changes || !reads_.text) return false;
  const auto forgotten = cells_.forgotten->load();
  if (!forgotten || *forgotten) return false;
  const auto recorded = cells_.last_hash->load();
  if (!recorded) return false;
  const std::optional<TextRead>& text = *reads_.text;
  // A recorded text leaves only the image to examine. Whether one is on
  // offer follows from the type list already read, so it is looked at before
  // the window is asked anything: the cycle after a text capture ends here.
  if (text) return text->announceable && text->hash == *recorded && !image_rendition();
  // No text, and the image on offer is the one recorded.
  return reads_.image && *reads_.image && (*reads_.image)->hash == *recorded;
}

void ClipboardWatcher::record_current_content() {
  if (auto current_text = text(); current_text && !current_text->blank) {
    cells_.last_hash->store(current_text->hash);
  } else if (auto rendition = image_rendition()) {
    cells_.last_hash->store(rendition->hash);
  }
}

bool ClipboardWatcher::content_marked_secret() {
  if (!reads_.marked_secret) {
    HintVerdict verdict = read_password_manager_hint(*clipboard_);
    // A failed read is asked again next cycle; a definite answer is kept.
    if (!verdict.settled || !reads_.owner_changes) return verdict.marked;
    reads_.marked_secret = verdict.marked;
  }
  return *reads_.marked_secret;
}

std::optional<ClipboardWatcher::TextRead> ClipboardWatcher::text() {
  if (!reads_.text) {
    auto read = clipboard_->read_text();
    std::optional<TextRead> value;
    if (read.ok()) {
      TextRead text;
      std::string_view trimmed = trim_unicode_white_space(read.value);
      text.blank = trimmed.empty();
      text.announceable = !text.blank && trimmed.size() <= kMaxCapturedTextBytes;
      text.hash = normalized_text_hash(read.value);
      if (text.announceable) text.text = std::move(read.value);
      value = std::move(text);
    }
    // A failed read is tried again next cycle; a definite answer is kept.
    if (read.outcome == ReadOutcome::Failed || !reads_.owner_changes) return value;
    reads_.text = std::move(value);
  }
  return *reads_.text;
}

std::optional<ClipboardWatcher::Rendition> ClipboardWatcher::image_rendition() {
  if (!reads_.image) {
    auto read = clipboard_->read_image();
    std::optional<Rendition> value;
    if (read.ok() && !read.value.rgba.empty()) value = render(read.value);
    if (read.outcome == ReadOutcome::Failed || !reads_.owner_changes) return value;
    reads_.image = std::move(value);
  }
  return *reads_.image;
}

std::optional<ClipboardWatcher::Rendition> ClipboardWatcher::render(const ClipboardImage& image) {
  // Unchanged pixels give the same rendition; a byte compare is much cheaper
  // than scaling and encoding again. Only needed where owner changes are not
  // reported, so the copy is kept only then.
  bool keep_pixels = !reads_.owner_changes && image.rgba.size() <= kMaxKeptPixelBytes;
  if (keep_pixels && last_image_ && last_rendition_ && last_image_->width == image.width &&
      last_image_->height == image.height && last_image_->rgba == image.rgba)
    return last_rendition_;
  auto png = png_rendition(image.width, image.height, image.rgba);
  if (!png) return std::nullopt;
  Rendition rendition{std::move(*png), {}};
  rendition.hash = sha256_hex(rendition.png);
  if (keep_pixels) {
    last_image_ = image;
    last_rendition_ = rendition;
  } else {
    last_image_.reset();
    last_rendition_.reset();
  }
  return rendition;
}

}  // namespace quillane
