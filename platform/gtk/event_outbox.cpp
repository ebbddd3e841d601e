#include "platform/gtk/event_outbox.h"

namespace quillane {

std::string delivery_statement(const std::string& event_literal, const std::string& payload_script) {
  return "window.__quillane_ipc&&window.__quillane_ipc.__deliver(" + event_literal + "," + payload_script + ");";
}

bool EventOutbox::add(const std::string& event_literal, const std::string& payload_script) {
  const bool was_empty = scripts_.empty();
  std::string statement = delivery_statement(event_literal, payload_script);
  if (was_empty || scripts_.back().size() + statement.size() > script_bytes_)
    scripts_.push_back(std::move(statement));
  else
    scripts_.back() += statement;
  return was_empty;
}

std::vector<std::string> EventOutbox::take_scripts() {
  std::vector<std::string> out;
  out.swap(scripts_);
  return out;
}

}  // namespace quillane
