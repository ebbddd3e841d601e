// The background watch of data-control compositors, over a scripted offer
// stream: when it runs at all, priming, one read per offer, the pause, and
// when a watch that ended is started again.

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

TEST(DataControlWatcher, NotOnWaylandOrWithoutWlPasteNothingRuns) {
  Fixture f;
  f.wayland = false;
  f.watches = {{{Next::Offer}}};
  f.run();
  EXPECT_TRUE(f.log.empty());

  Fixture missing;  // no script: wl-paste cannot be started
  missing.run();
  EXPECT_TRUE(missing.log.empty());
}

TEST(DataControlWatcher, AWatchThatEndsAtOnceMeansNoDataControl) {
  Fixture f;
  f.watches = {{{Next::Ended}}, {{Next::Offer}}};
  f.run();
  EXPECT_EQ(f.log, (std::vector<std::string>{"start"}));
  ASSERT_FALSE(f.limits.empty());
  EXPECT_EQ(f.limits[0], kDataControlCheck);
}

TEST(DataControlWatcher, TheOfferAtStartPrimesThenEveryOfferIsReadOnce) {
  Fixture f;
  f.watches = {{{Next::Offer}, {Next::Offer}, {Next::Offer}, {Next::Ended}}};
  f.run();
  EXPECT_EQ(f.log, (std::vector<std::string>{"start", "prime", "watching", "read", "read", "read", "stopped"}));
  EXPECT_EQ(f.offers, 3u);
  // While nothing is pending the watch waits without a time limit.
  EXPECT_EQ(f.limits[1], std::nullopt);
}

TEST(DataControlWatcher, AnEmptyClipboardAtStartIsNotPrimed) {
  Fixture f;
  f.watches = {{{Next::Quiet}, {Next::Offer}, {Next::Ended}}};
  f.run();
  EXPECT_EQ(f.log, (std::vector<std::string>{"start", "watching", "read", "stopped"}));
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
  EXPECT_EQ(f.log, (std::vector<std::string>{"start", "watching", "read", "read", "stopped"}));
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
  EXPECT_EQ(f.log, (std::vector<std::string>{"start", "watching", "read", "stopped", "sleep 1000", "start", "watching", "read", "stopped"}));

  Fixture restless;
  for (int i = 0; i < 20; ++i)
    restless.watches.push_back({{Next::Quiet}, {Next::Quiet, restless.pass(kDataControlSteadyRun)}, {Next::Ended}});
  restless.run();
  EXPECT_EQ(restless.starts, kDataControlRestarts + 1);
}

}  // namespace
}  // namespace quillane
