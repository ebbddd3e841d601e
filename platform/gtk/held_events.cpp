/*
 * Keeps one queue across all names, with a count per name and a byte total that change with every
 * insertion and removal. Holding makes room before it appends, while putting back inserts first
 * and trims afterwards.
 */
#include "platform/gtk/held_events.h"

#include <algorithm>

namespace quillane {

void HeldEvents::hold(const std::string& event, std::string payload_json) {
  // At the default limit of 64, the 65th event of a name pushes out that name's oldest, not
  // another's.
  if (per_event_[event] >= limits_.per_event) drop_oldest_of(event);
  // Stopping at an empty queue lets a payload above the byte limit in, alone.
  while (!queue_.empty() &&
         (queue_.size() >= limits_.in_all || bytes_ + payload_json.size() > limits_.bytes))
    drop_front();
  bytes_ += payload_json.size();
  ++per_event_[event];
  queue_.push_back(Held{event, std::move(payload_json)});
}

void HeldEvents::put_back(std::vector<std::pair<std::string, std::string>> events) {
  // Walking backwards keeps the order: a, b put back before c pushes b, then a, giving a, b, c.
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    bytes_ += it->second.size();
    ++per_event_[it->first];
    queue_.push_front(Held{std::move(it->first), std::move(it->second)});
  }
  // Over a bound, the oldest go first, as when holding.
  std::map<std::string, std::size_t> excess;
  // Collected first because drop_oldest_of may erase from the map being walked.
  for (const auto& [event, count] : per_event_)
    if (count > limits_.per_event) excess[event] = count - limits_.per_event;
  for (auto& [event, count] : excess)
    while (count-- > 0) drop_oldest_of(event);
  while (queue_.size() > 1 && (queue_.size() > limits_.in_all || bytes_ > limits_.bytes)) drop_front();
}

std::vector<std::string> HeldEvents::take(const std::string& event) {
  std::vector<std::string> out;
  // Stable, so both the kept events and the taken ones stay oldest first.
  auto kept = std::stable_partition(queue_.begin(), queue_.end(), [&](const Held& h) { return h.event != event; });
  for (auto it = kept; it != queue_.end(); ++it) {
    bytes_ -= it->payload.size();
    out.push_back(std::move(it->payload));
  }
  queue_.erase(kept, queue_.end());
  per_event_.erase(event);
  return out;
}

void HeldEvents::drop_oldest_of(const std::string& event) {
  auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Held& h) { return h.event == event; });
  if (it == queue_.end()) return;
  bytes_ -= it->payload.size();
  if (--per_event_[event] == 0) per_event_.erase(event);
  queue_.erase(it);
}

void HeldEvents::drop_front() {
  const Held& oldest = queue_.front();
  bytes_ -= oldest.payload.size();
  if (--per_event_[oldest.event] == 0) per_event_.erase(oldest.event);
  queue_.pop_front();
}

}  // namespace quillane
