#include "platform/gtk/event_outbox.h"

#include "platform/core/json.h"

namespace quillane {

bool EventOutbox::add(const std::string& event_json, const std::string& payload_json) {
  const bool was_empty = batches_.empty();
  // What the event adds to a batch: a comma before it, one between name and
  // payload, and the batch's closing bracket.
  const std::size_t size = 1 + event_json.size() + 1 + payload_json.size() + 1;
  if (was_empty || batches_.back().size() + size > batch_bytes_) {
    batches_.emplace_back("[");
  } else {
    batches_.back() += ',';
  }
  std::string& batch = batches_.back();
  batch += event_json;
  batch += ',';
  batch += payload_json;
  return was_empty;
}

std::vector<std::string> EventOutbox::take_batches() {
  std::vector<std::string> out;
  out.swap(batches_);
  for (std::string& batch : out) batch += ']';
  return out;
}

std::vector<std::pair<std::string, std::string>> EventOutbox::events_of(const std::string& batch) {
  std::vector<std::pair<std::string, std::string>> events;
  Json parsed = Json::parse(batch, nullptr, false);
  if (!parsed.is_array()) return events;
  for (std::size_t i = 0; i + 1 < parsed.size(); i += 2) {
    if (!parsed[i].is_string()) continue;
    // ASCII-only, as the events went in.
    events.emplace_back(parsed[i].get<std::string>(),
                        parsed[i + 1].dump(-1, ' ', true, Json::error_handler_t::replace));
  }
  return events;
}

}  // namespace quillane
