#pragma once

// Events emitted while the page does not listen for them: script run now
// would be lost, so they wait until the page listens. They are bounded by
// count per name, by count in all and by bytes in all; when a bound is
// reached the oldest go first. Each is kept as the payload's JSON text, so
// its size is what it costs to hold and to deliver.
//
// Thread safety: one thread (the UI thread).

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillane {

struct HeldEventLimits {
  std::size_t per_event = 64;
  std::size_t in_all = 256;
  // A single event larger than this is held alone.
  std::size_t bytes = 16u * 1024 * 1024;
};

class HeldEvents {
 public:
  explicit HeldEvents(HeldEventLimits limits = {}) : limits_(limits) {}

  void hold(const std::string& event, std::string payload_json);
  // Puts events back ahead of every held one, in the order given (oldest
  // first): events that were on their way to a document that went away
  // before it took them. The bounds then hold as for `hold`, so the oldest
  // go first.
  void put_back(std::vector<std::pair<std::string, std::string>> events);
  // Takes out, oldest first, every held payload of `event`.
  std::vector<std::string> take(const std::string& event);

  std::size_t count() const { return queue_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Held {
    std::string event;
    std::string payload;
  };
  void drop_oldest_of(const std::string& event);
  void drop_front();

  HeldEventLimits limits_;
  std::deque<Held> queue_;  // oldest first, all names together
  std::map<std::string, std::size_t> per_event_;
  std::size_t bytes_ = 0;
};

}  // namespace quillane
