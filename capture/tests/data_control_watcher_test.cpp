// The background watch of data-control compositors, over a scripted offer
// stream: when it runs at all, priming before the watch starts, one read per
// offer, the pause, and when a watch that ended is started again.

#include "capture/data_control_watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

namespace quillane {
namespace {

using namespace std::chrono_literals;
using Next = OfferStream::Next;

// What the stream answers, one step at a time; `during` runs when a step is
// taken (to pause, resume or let time pass).
struct Step {
  Next next;
  std::function<void()> during = {};
};

struct Fixture {
  SharedFlag paused = std::make_shared<std::atomic<bool>>(false);
  std::vector<std::string> log;
  std::vector<std::deque<Step>> watches;  // one script per start of the watch
  std::vector<std::optional<std::chrono::milliseconds>> limits;
  std::chrono::steady_clock::time_point clock{};
  bool wayland = true;
  bool data_control = true;
  int starts = 0;

  class Stream : public OfferStream {
   public:
    Stream(Fixture& f, std::deque<Step> steps) : f_(f), steps_(std::move(steps)) {}
    Next next(std::optional<std::chrono::milliseconds> limit) override {
      f_.limits.push_back(limit);
      if (steps_.empty()) return Next::Ended;
      Step step = std::move(steps_.front());
      steps_.pop_front();
      if (step.during) step.during();
      return step.next;
    }

   private:
    Fixture& f_;
    std::deque<Step> steps_;
  };

  DataControlServices services() {
    DataControlServices s;
    s.is_wayland_session = [this] { return wayland; };
    s.offers_data_control = [this] { return data_control; };
    s.open_offers = [this]() -> std::unique_ptr<OfferStream> {
      if (starts >= static_cast<int>(watches.size())) return nullptr;
      log.push_back("start");
      return std::make_unique<Stream>(*this, watches[starts++]);
    };
    s.prime = [this] { log.push_back("prime"); };
    s.capture_offer = [this](std::uint64_t offer) {
      log.push_back("read");
      read_offers.push_back(offer);
    };
    s.sleep = [this](std::chrono::milliseconds d) {
      log.push_back("sleep " + std::to_string(d.count()));
      clock += d;
    };
    s.now = [this] { return clock; };
    s.watching = [this](bool on) { log.push_back(on ? "watching" : "stopped"); };
    return s;
  }
  void run() {
    DataControlWatcher watcher(paused, services());
    watcher.run();
    offers = watcher.offers_seen();
  }
  std::uint64_t offers = 0;
  std::vector<std::uint64_t> read_offers;
  std::function<void()> pass(std::chrono::seconds d) {
    return [this, d] { clock += d; };
  }
};

TEST(DataControlWatcher, NotOnWaylandWithoutDataControlOrWithoutWlPasteNothingRuns) {
  Fixture x11;
  x11.wayland = false;
  x11.watches = {{{Next::Offer}}};
  x11.run();
  EXPECT_TRUE(x11.log.empty());

  // Where the compositor has no data-control protocol wl-paste is not run at
  // all: it would take the focus with a surface of its own to read.
  Fixture gnome;
  gnome.data_control = false;
  gnome.watches = {{{Next::Offer}}};
  gnome.run();
  EXPECT_TRUE(gnome.log.empty());

  Fixture missing;  // no script: wl-paste cannot be started
  missing.run();
  EXPECT_EQ(missing.log, (std::vector<std::string>{"prime"}));
}

TEST(DataControlWatcher, AWatchThatEndsAtOnceMeansNoDataControl) {
  Fixture f;
  f.watches = {{{Next::Ended}}, {{Next::Offer}}};
  f.run();
  EXPECT_EQ(f.log, (std::vector<std::string>{"prime", "start"}));
  ASSERT_FALSE(f.limits.empty());
  EXPECT_EQ(f.limits[0], kDataControlCheck);
}

TEST(DataControlWatcher, TheClipboardIsPrimedBeforeTheWatchStartsThenEveryOfferIsReadOnce) {
  // The first report is read like every other: it is the content primed
  // (nothing new) or a copy made since, which must not be taken for it.
  Fixture f;
  f.watches = {{{Next::Offer}, {Next::Offer}, {Next::Offer}, {Next::Ended}}};
  f.run();
  EXPECT_EQ(f.log, (std::vector<std::string>{"prime", "start", "watching", "read", "read", "read", "stopped"}));
  EXPECT_EQ(f.read_offers, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(f.offers, 3u);
  // While nothing is pending the watch waits without a time limit.
  EXPECT_EQ(f.limits[1], std::nullopt);
}

TEST(DataControlWatcher, AQuietStartStillWatches) {
  Fixture f;
  f.watches = {{{Next::Quiet}, {Next::Offer}, {Next::Ended}}};
  f.run();
  EXPECT_EQ(f.log, (std::vector<std::string>{"prime", "start", "watching", "read", "stopped"}));
}

TEST(DataControlWatcher, PausedOffersWaitAndAreReadOnceOnResume) {
  Fixture f;
  f.watches = {{{Next::Quiet},
                {Next::Offer, [&] { f.paused->store(true); }},
                {Next::Offer},
                {Next::Quiet},
                {Next::Quiet, [&] { f.paused->store(false); }},
                {Next::Offer},
                {Next::Ended}}};
  f.run();
  // Two offers while paused: nothing read then, one read on resume, and the
  // next offer is read as usual.
  EXPECT_EQ(f.log, (std::vector<std::string>{"prime", "start", "watching", "read", "read", "stopped"}));
  EXPECT_EQ(f.offers, 3u);
  // The read on resume is for the latest offer.
  EXPECT_EQ(f.read_offers, (std::vector<std::uint64_t>{2, 3}));
  // While an offer is pending the pause flag is looked at again and again.
  EXPECT_EQ(f.limits[3], kPausedOfferRecheck);
  EXPECT_EQ(f.limits[4], kPausedOfferRecheck);
  EXPECT_EQ(f.limits[6], std::nullopt);
}

TEST(DataControlWatcher, ASteadyWatchThatEndsIsStartedAgainAShortOneIsNot) {
  Fixture f;
  f.watches = {{{Next::Quiet}, {Next::Offer, f.pass(kDataControlSteadyRun)}, {Next::Ended}},
               {{Next::Quiet}, {Next::Offer}, {Next::Ended}},
               {{Next::Offer}}};
  f.run();
  EXPECT_EQ(f.log, (std::vector<std::string>{"prime", "start", "watching", "read", "stopped", "sleep 1000", "prime",
                                             "start", "watching", "read", "stopped"}));

  Fixture restless;
  for (int i = 0; i < 20; ++i)
    restless.watches.push_back({{Next::Quiet}, {Next::Quiet, restless.pass(kDataControlSteadyRun)}, {Next::Ended}});
  restless.run();
  EXPECT_EQ(restless.starts, kDataControlRestarts + 1);
}

}  // namespace
}  // namespace quillane
