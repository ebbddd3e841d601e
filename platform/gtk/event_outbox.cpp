#include "platform/gtk/event_outbox.h"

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

}  // namespace quillane
