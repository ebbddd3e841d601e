#include "platform/gtk/held_events.h"

#include "platform/gtk/event_outbox.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quillane {
namespace {

using Payloads = std::vector<std::string>;

TEST(HeldEvents, KeepsOrderPerNameAndTakesOnlyTheNameAsked) {
  HeldEvents held;
  held.hold("a", "1");
  held.hold("b", "x");
  held.hold("a", "2");
  EXPECT_EQ(held.take("a"), (Payloads{"1", "2"}));
  EXPECT_EQ(held.take("a"), Payloads{});
  EXPECT_EQ(held.count(), 1u);
  EXPECT_EQ(held.bytes(), 1u);
  EXPECT_EQ(held.take("b"), Payloads{"x"});
  EXPECT_EQ(held.bytes(), 0u);
}

TEST(HeldEvents, EachBoundDropsTheOldestFirst) {
  {
    SCOPED_TRACE("per name");
    HeldEvents held({.per_event = 2, .in_all = 10, .bytes = 1000});
    held.hold("a", "1");
    held.hold("b", "x");
    held.hold("a", "2");
    held.hold("a", "3");
    EXPECT_EQ(held.take("a"), (Payloads{"2", "3"}));
    EXPECT_EQ(held.take("b"), Payloads{"x"});
  }
  {
    SCOPED_TRACE("in all, across names");
    HeldEvents held({.per_event = 10, .in_all = 2, .bytes = 1000});
    held.hold("a", "1");
    held.hold("b", "x");
    held.hold("a", "2");
    held.hold("c", "y");
    EXPECT_EQ(held.take("a"), Payloads{"2"});
    EXPECT_EQ(held.take("b"), Payloads{});
    EXPECT_EQ(held.take("c"), Payloads{"y"});
  }
  {
    SCOPED_TRACE("bytes, oldest of any name first");
    HeldEvents held({.per_event = 10, .in_all = 10, .bytes = 10});
    held.hold("image", std::string(4, 'i'));
    held.hold("text", std::string(4, 't'));
    held.hold("image", std::string(4, 'j'));
    EXPECT_EQ(held.bytes(), 8u);
    EXPECT_EQ(held.take("image"), Payloads{std::string(4, 'j')});
    EXPECT_EQ(held.take("text"), Payloads{std::string(4, 't')});
  }
  {
    SCOPED_TRACE("one event larger than the bound is held alone");
    HeldEvents held({.per_event = 10, .in_all = 10, .bytes = 10});
    held.hold("a", "1");
    held.hold("b", std::string(25, 'b'));
    EXPECT_EQ(held.count(), 1u);
    EXPECT_EQ(held.take("b").size(), 1u);
  }
}

// Events the web process did not take (batches sent, then those not yet
// sent) go back ahead of those held since, each name's in the order sent.
TEST(HeldEvents, EventsPutBackComeOutAheadOfHeldOnesInTheirOrder) {
  HeldEvents held;
  held.hold("clipboard-changed", "\"held after\"");
  held.hold("other", "0");
  EventOutbox outbox(16);
  outbox.add("\"clipboard-changed\"", "{\"text\":\"caf\\u00e9\"}");
  outbox.add("\"other\"", "1");
  outbox.add("\"clipboard-changed\"", "\"second\"");
  std::vector<std::string> batches = outbox.take_batches();
  ASSERT_GT(batches.size(), 1u);  // several batches in flight
  outbox.add("\"clipboard-changed\"", "\"not sent yet\"");
  for (const std::string& batch : outbox.take_batches()) batches.push_back(batch);

  std::vector<std::pair<std::string, std::string>> undelivered;
  for (const std::string& batch : batches)
    for (auto& event : EventOutbox::events_of(batch)) undelivered.push_back(std::move(event));
  held.put_back(std::move(undelivered));

  EXPECT_EQ(held.count(), 6u);
  EXPECT_EQ(held.take("clipboard-changed"),
            (Payloads{"{\"text\":\"caf\\u00e9\"}", "\"second\"", "\"not sent yet\"", "\"held after\""}));
  EXPECT_EQ(held.take("other"), (Payloads{"1", "0"}));
  EXPECT_EQ(held.bytes(), 0u);
  EXPECT_EQ(EventOutbox::events_of("not a batch"), (std::vector<std::pair<std::string, std::string>>{}));
}

// Put back over a bound, the oldest go first, as when holding.
TEST(HeldEvents, EventsPutBackKeepTheBounds) {
  HeldEvents held({.per_event = 2, .in_all = 3, .bytes = 1000});
  held.hold("a", "new");
  held.put_back({{"a", "old1"}, {"b", "x"}, {"a", "old2"}});
  EXPECT_EQ(held.count(), 3u);
  EXPECT_EQ(held.take("a"), (Payloads{"old2", "new"}));
  EXPECT_EQ(held.take("b"), Payloads{"x"});
  held.put_back({{"c", "1"}, {"c", "2"}, {"d", "3"}, {"d", "4"}});
  EXPECT_EQ(held.take("c"), Payloads{"2"});
  EXPECT_EQ(held.take("d"), (Payloads{"3", "4"}));
}

// The default bounds hold a burst of large image payloads in far less than
// the hundred-odd megabytes a count bound alone allowed.
TEST(HeldEvents, DefaultBoundsKeepABurstOfImagesSmall) {
  HeldEvents held;
  const std::string image(1800 * 1024, 'p');
  for (int i = 0; i < 64; ++i) held.hold("clipboard-changed", image);
  EXPECT_LE(held.bytes(), 16u * 1024 * 1024);
  EXPECT_GE(held.count(), 1u);
}

// Over generated sequences the totals always match what is held, every bound
// holds, and what comes out per name is the newest of what went in, in order.
TEST(HeldEvents, GeneratedSequencesKeepTheBoundsAndTheNewest) {
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    HeldEventLimits limits{.per_event = 1 + random() % 5, .in_all = 1 + random() % 8, .bytes = 1 + random() % 40};
    HeldEvents held(limits);
    std::vector<std::pair<std::string, std::string>> sent;
    const int steps = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < steps; ++i) {
      std::string name(1, static_cast<char>('a' + random() % 3));
      std::string payload = std::to_string(i) + std::string(random() % 12, '.');
      held.hold(name, payload);
      sent.emplace_back(name, payload);
      ASSERT_LE(held.count(), limits.in_all);
      ASSERT_TRUE(held.bytes() <= limits.bytes || held.count() == 1);
    }
    for (const char* name : {"a", "b", "c"}) {
      Payloads out = held.take(name);
      ASSERT_LE(out.size(), limits.per_event);
      Payloads newest;
      for (const auto& [n, p] : sent)
        if (n == name) newest.push_back(p);
      // What is held of a name is a suffix of what was sent under it.
      ASSERT_LE(out.size(), newest.size());
      EXPECT_TRUE(std::equal(out.begin(), out.end(), newest.end() - static_cast<long>(out.size())));
    }
    EXPECT_EQ(held.count(), 0u);
    EXPECT_EQ(held.bytes(), 0u);
  }
}

}  // namespace
}  // namespace quillane
