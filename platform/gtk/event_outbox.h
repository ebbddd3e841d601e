#pragma once

// Events on their way to the page, gathered while one turn of the main loop
// runs and sent together as one script. Every script costs the web process
// a fixed share whatever it carries (a message, a compile, a run, and the
// answer back), so events that arrive together, such as those held until
// the page listened, go in one script rather than one each. Each event is
// the same statement it would be alone, in the order the events came; a
// script is closed once it holds `script_bytes`, so a burst of large
// events does not become one huge program (an event larger than that goes
// alone).
//
// Thread safety: one thread (the UI thread).

#include <cstddef>
#include <string>
#include <vector>

namespace quillane {

// The statement that hands one event to the page's bridge: its name as a
// script literal and its payload as script text.
std::string delivery_statement(const std::string& event_literal, const std::string& payload_script);

class EventOutbox {
 public:
  explicit EventOutbox(std::size_t script_bytes = 1024u * 1024) : script_bytes_(script_bytes) {}

  // Adds one event after those waiting; true when the outbox was empty, so
  // the caller schedules a send.
  bool add(const std::string& event_literal, const std::string& payload_script);
  // Takes out every waiting event as scripts, oldest first.
  std::vector<std::string> take_scripts();
  // Drops every waiting event (the document they were meant for is gone).
  void clear() { scripts_.clear(); }
  bool empty() const { return scripts_.empty(); }

 private:
  std::size_t script_bytes_;
  std::vector<std::string> scripts_;
};

}  // namespace quillane
