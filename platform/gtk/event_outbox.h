#pragma once

// Events on their way to the page, gathered while one turn of the main loop
// runs and sent together as one batch: the JSON text of an array that holds
// each event's name and then its payload, in the order the events came.
// Every send costs the web process a fixed share whatever it carries (a
// message, a run, and the answer back), so events that arrive together,
// such as those held until the page listened, go in one. A batch is closed
// once it holds `batch_bytes`, so a burst of large events does not become
// one huge text (an event larger than that goes alone).
//
// Thread safety: one thread (the UI thread).

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quillane {

class EventOutbox {
 public:
  explicit EventOutbox(std::size_t batch_bytes = 1024u * 1024) : batch_bytes_(batch_bytes) {}

  // Adds one event, its name and payload each as JSON text, after those
  // waiting; true when the outbox was empty, so the caller schedules a send.
  bool add(const std::string& event_json, const std::string& payload_json);
  // Takes out every waiting event as batches, oldest first.
  std::vector<std::string> take_batches();
  // Drops every waiting event (the document they were meant for is gone).
  void clear() { batches_.clear(); }
  bool empty() const { return batches_.empty(); }

  // The events a batch taken out holds, oldest first: each name as plain
  // text and its payload as JSON text, as they were added (nothing for a
  // text that is not a batch).
  static std::vector<std::pair<std::string, std::string>> events_of(const std::string& batch);

 private:
  std::size_t batch_bytes_;
  std::vector<std::string> batches_;  // each without its closing bracket
};

}  // namespace quillane
