#include "capture/data_control_watcher.h"

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "capture/clipboard_readers.h"
#include "platform/core/threads.h"
#include "platform/env/session_env.h"
#include "platform/process/line_stream_program.h"
#include "platform/wayland/compositor_globals.h"

namespace quillane {
namespace {

// wl-paste --watch runs a command for every offer, with the offer's content
// on its standard input; echo ignores it and prints the line we wait for.
class WlPasteWatch : public OfferStream {
 public:
  explicit WlPasteWatch(std::unique_ptr<LineStreamProgram> program) : program_(std::move(program)) {}
  Next next(std::optional<std::chrono::milliseconds> limit) override {
    std::string line;
    switch (program_->next_line(limit, &line)) {
      case LineStreamProgram::Next::Line:
        return Next::Offer;
      case LineStreamProgram::Next::TimedOut:
        return Next::Quiet;
      case LineStreamProgram::Next::Ended:
        return Next::Ended;
    }
    return Next::Ended;
  }

 private:
  std::unique_ptr<LineStreamProgram> program_;
};

// The one watch of the process, as data_control_offer_count reports it.
std::atomic<bool> g_watching{false};
std::atomic<std::uint64_t> g_offers{0};

}  // namespace

std::optional<std::uint64_t> data_control_offer_count() {
  if (!g_watching.load()) return std::nullopt;
  return g_offers.load();
}

DataControlServices real_data_control_services(AppHandlePtr app, SharedText last_hash,
                                               SharedOptionalText last_source, SharedForgotten forgotten) {
  DataControlServices services;
  services.is_wayland_session = [] { return is_wayland_session(); };
  services.offers_data_control = [] { return offers_data_control(compositor_global_interfaces()); };
  services.open_offers = []() -> std::unique_ptr<OfferStream> {
    auto program = LineStreamProgram::start("wl-paste", {"--watch", "echo", "offer"});
    if (!program) return nullptr;
    return std::make_unique<WlPasteWatch>(std::move(program));
  };
  ReaderServices readers = real_reader_services(app);
  services.prime = [readers, last_hash] { prime_through_wl_paste(*last_hash, readers); };
  services.capture_offer = [readers, app, last_hash, last_source, forgotten](std::uint64_t offer) {
    capture_data_control_offer(*app, *last_hash, *last_source, *forgotten, offer, readers);
  };
  services.offered = [](std::uint64_t offer) { g_offers.store(offer); };
  services.sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
  services.now = [] { return std::chrono::steady_clock::now(); };
  return services;
}

DataControlWatcher::DataControlWatcher(SharedFlag capture_paused, DataControlServices services)
    : capture_paused_(std::move(capture_paused)), services_(std::move(services)) {}

void DataControlWatcher::run() {
  try {
    if (!services_.is_wayland_session() || !services_.offers_data_control()) return;
    for (int restarts = 0; watch_once() && restarts < kDataControlRestarts; ++restarts)
      services_.sleep(kDataControlRestartDelay);
  } catch (...) {
    // The watch never fails outward; the focus-triggered reader remains.
  }
}

bool DataControlWatcher::watch_once() {
  // The text on the clipboard now is recorded first, so the offer the watch
  // reports for it at once reads as nothing new (an image is announced, as
  // on X11), and every copy after this read is captured.
  services_.prime();
  auto stream = services_.open_offers();
  if (!stream) return false;
  auto started = services_.now();

  // A wl-paste that cannot use the protocol ends at once.
  OfferStream::Next next = stream->next(kDataControlCheck);
  if (next == OfferStream::Next::Ended) return false;
  services_.watching(true);

  bool pending = false;
  for (;;) {
    if (next == OfferStream::Next::Ended) break;
    if (next == OfferStream::Next::Offer) {
      services_.offered(++offers_seen_);
      pending = true;
    }
    // Offers that came while paused are read once capture resumes: one read
    // finds what is on the clipboard now.
    if (pending && !capture_paused_->load()) {
      pending = false;
      services_.capture_offer(offers_seen_);
    }
    next = stream->next(pending ? std::optional(std::chrono::milliseconds(kPausedOfferRecheck)) : std::nullopt);
  }
  services_.watching(false);
  return services_.now() - started >= kDataControlSteadyRun;
}

void spawn_data_control_watcher(AppHandlePtr app, SharedFlag capture_paused, SharedText last_hash,
                                SharedOptionalText last_source, SharedForgotten forgotten, SharedFlag running) {
  DataControlServices services = real_data_control_services(app, std::move(last_hash), std::move(last_source),
                                                            std::move(forgotten));
  services.watching = [running](bool watching) {
    g_watching.store(watching);
    if (running) running->store(watching);
  };
  spawn_detached([capture_paused = std::move(capture_paused), services = std::move(services)]() mutable {
    DataControlWatcher watcher(std::move(capture_paused), std::move(services));
    watcher.run();
  });
}

}  // namespace quillane
